/*
 * Parses 68-point annotation text strictly and places 68-, 5- and 29-point pixel annotations in
 * the output layout. The line readers at the top reject missing and extra fields, so a shifted or
 * cut text fails instead of giving wrong points. Pixels of all three kinds of annotation pass
 * through Normalised; the sparse rows take their slots from SlotOfIbug or, for eye and iris
 * centres, from a search of the layout by label.
 */
#include "tools/model_pack/FacePoints.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// A "key: value" header line with the value given.
bool HeaderLine(std::istream& in, const std::string& key, const std::string& value) {
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream fields(line);
  std::string k, v, rest;
  // The value is compared as text, so "68.0" is refused. The last read has to fail: it proves that
  // nothing follows the value.
  return static_cast<bool>(fields >> k >> v) && k == key && v == value && !(fields >> rest);
}

bool BraceLine(std::istream& in, char brace) {
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream fields(line);
  std::string token, rest;
  return static_cast<bool>(fields >> token) && token == std::string(1, brace) && !(fields >> rest);
}

bool PointLine(std::istream& in, PixelPoint& p) {
  std::string line;
  if (!std::getline(in, line)) return false;
  std::istringstream fields(line);
  std::string rest;
  // `p` may already be overwritten when this is false, which is why ParsePts68 reads into an array
  // of its own.
  return static_cast<bool>(fields >> p.x >> p.y) && !(fields >> rest) && std::isfinite(p.x) && std::isfinite(p.y);
}

// The slot of an eye's centre (point 6) or an iris centre (point 2).
LayoutSlot CentreSlot(const char* label, int point) {
  const std::vector<LayoutAnnotation>& layout = OutputLayout();
  for (std::size_t a = 0; a < layout.size(); ++a) {
    if (std::string(layout[a].label) == label) return {static_cast<int>(a), point};
  }
  // A label the layout lacks ends here with a default slot, and Placed passes it on untested, so
  // the labels used below must match the layout's spelling exactly.
  return {};
}

PlacedPoint Placed(const LayoutSlot& slot, const PixelPoint& p, int width, int height) {
  return {slot, Normalised(p, width, height)};
}

}  // namespace

bool ParsePts68(const std::string& text, Ibug68& points) {
  std::istringstream in(text);
  if (!HeaderLine(in, "version:", "1") || !HeaderLine(in, "n_points:", "68") || !BraceLine(in, '{')) return false;
  // Filled aside and copied out only after the closing brace, so a failed parse leaves the
  // caller's points as they were.
  Ibug68 read;
  for (PixelPoint& p : read) {
    if (!PointLine(in, p)) return false;
  }
  if (!BraceLine(in, '}')) return false;
  points = read;
  return true;
}

bool ReadPts68(const std::string& path, Ibug68& points) {
  std::ifstream file(path);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  return ParsePts68(text.str(), points);
}

RK_Vector2D Normalised(const PixelPoint& p, int width, int height) {
  // With width 100 and height 50, pixel (0, 0) becomes (0.005, 0.99): half a pixel in from the
  // left and down from the top.
  return RK_Vector2D((p.x + 0.5f) / static_cast<float>(width), 1.0f - (p.y + 0.5f) / static_cast<float>(height));
}

RK_AnnoModel2D OutputModelFromPixels(const Ibug68& points, int width, int height) {
  std::array<RK_Vector2D, kIbugPoints> normalised;
  for (std::size_t i = 0; i < points.size(); ++i) normalised[i] = Normalised(points[i], width, height);
  return OutputModelFrom68(normalised);
}

std::vector<PlacedPoint> PlacedFromFive(const std::array<PixelPoint, 5>& points, int width, int height) {
  return {Placed(CentreSlot("RIGHT EYE", 6), points[0], width, height),
          Placed(CentreSlot("LEFT EYE", 6), points[1], width, height),
          Placed(SlotOfIbug(30), points[2], width, height), Placed(SlotOfIbug(48), points[3], width, height),
          Placed(SlotOfIbug(54), points[4], width, height)};
}

std::vector<PlacedPoint> PlacedFromPupilRow(const std::array<PixelPoint, 29>& points, int width, int height) {
  // Row index -> iBUG index, for the points both annotations mark.
  static const std::pair<int, int> kCounterparts[] = {
      {0, 17}, {1, 26}, {2, 21},  {3, 22},  {8, 36},  {9, 45},  {10, 39}, {11, 42}, {18, 31}, {19, 35},
      {20, 30}, {21, 33}, {22, 48}, {23, 54}, {24, 51}, {25, 62}, {26, 66}, {27, 57}, {28, 8}};
  // Points 4 to 7 and 12 to 15 of the row appear neither here nor in the table, so they are
  // dropped.
  std::vector<PlacedPoint> placed = {Placed(CentreSlot("RIGHT IRIS", 2), points[16], width, height),
                                     Placed(CentreSlot("LEFT IRIS", 2), points[17], width, height)};
  for (const auto& c : kCounterparts) {
    placed.push_back(Placed(SlotOfIbug(c.second), points[static_cast<std::size_t>(c.first)], width, height));
  }
  return placed;
}
