#include "tools/model_pack/AnnotationLayout.h"

#include <algorithm>
#include <sstream>

namespace {

LayoutPoint Direct(int i) { return {{i, 1.0f}}; }

// The point t of the way from iBUG point a to iBUG point b.
LayoutPoint Lerp(int a, int b, float t) { return {{a, 1.0f - t}, {b, t}}; }

LayoutPoint Mid(int a, int b) { return Lerp(a, b, 0.5f); }

// The mean of the six contour points of an eye starting at iBUG `first`.
LayoutPoint EyeCentre(int first) {
  LayoutPoint p;
  for (int i = first; i < first + 6; ++i) p.push_back({i, 1.0f / 6.0f});
  return p;
}

// The point t of the way from the centre of the eye starting at `first` to
// the mean of `towards` (one or two iBUG points).
LayoutPoint FromEyeCentre(int first, std::vector<int> towards, float t) {
  LayoutPoint p;
  for (int i = first; i < first + 6; ++i) p.push_back({i, (1.0f - t) / 6.0f});
  for (int i : towards) p.push_back({i, t / static_cast<float>(towards.size())});
  return p;
}

// The six contour points in slot order (outer corner, upper lid, inner
// corner, lower lid), then the centre.
LayoutAnnotation Eye(const char* label, int first, std::array<int, 6> order) {
  LayoutAnnotation eye{label, false, {0, 3}, {}};
  for (int i : order) eye.points.push_back(Direct(i));
  eye.points.push_back(EyeCentre(first));
  return eye;
}

// A ring about the eye centre (point 2): towards the outer corner, the upper
// lid, then the inner corner and the lower lid.
LayoutAnnotation Iris(const char* label, int first, int outer, std::vector<int> upper, int inner,
                      std::vector<int> lower) {
  constexpr float kToCorner = 0.45f, kToLid = 0.9f;
  return {label,
          true,
          {},
          {FromEyeCentre(first, {outer}, kToCorner), FromEyeCentre(first, upper, kToLid), EyeCentre(first),
           FromEyeCentre(first, {inner}, kToCorner), FromEyeCentre(first, lower, kToLid)}};
}

std::vector<LayoutAnnotation> BuildLayout() {
  std::vector<LayoutAnnotation> layout;
  // The jaw line as a closed contour from the chin (point 0, which the
  // converter drags from the nose), round the picture-right side to the jaw
  // end, across to the other end and back down; two mid-points fill it to 19.
  // The anchors beside the chin keep the drag from moving fitted jaw points.
  LayoutAnnotation face{"FACE", false, {1, 9, 10, 18}, {}};
  for (int i : {8, 9, 10}) face.points.push_back(Direct(i));
  face.points.push_back(Mid(10, 11));
  for (int i = 11; i <= 16; ++i) face.points.push_back(Direct(i));
  for (int i = 0; i <= 5; ++i) face.points.push_back(Direct(i));
  face.points.push_back(Mid(5, 6));
  for (int i : {6, 7}) face.points.push_back(Direct(i));
  layout.push_back(face);

  // Both brows, picture-left to picture-right, joined at the glabella.
  LayoutAnnotation brows{"BROW RIDGE", true, {0, 10}, {}};
  for (int i = 17; i <= 21; ++i) brows.points.push_back(Direct(i));
  brows.points.push_back(Mid(21, 22));
  for (int i = 22; i <= 26; ++i) brows.points.push_back(Direct(i));
  layout.push_back(brows);

  // Point 1 and the last are the wings (their mean is the nose's foot) and
  // point 12 the bridge top, as the converter's chin rule takes them; the
  // flanks run straight from each wing to the bridge top.
  layout.push_back({"NOSE",
                    true,
                    {},
                    {Mid(31, 32), Direct(31), Lerp(31, 27, 0.2f), Lerp(31, 27, 0.4f), Lerp(31, 27, 0.6f),
                     Lerp(31, 27, 0.8f), Direct(30), Mid(29, 30), Direct(29), Mid(28, 29), Direct(28), Mid(27, 28),
                     Direct(27), Lerp(35, 27, 0.8f), Lerp(35, 27, 0.6f), Lerp(35, 27, 0.4f), Lerp(35, 27, 0.2f),
                     Mid(32, 33), Direct(32), Direct(33), Direct(34), Mid(33, 34), Mid(34, 35), Direct(35)}});

  layout.push_back(Eye("RIGHT EYE", 36, {36, 37, 38, 39, 40, 41}));
  layout.push_back(Eye("LEFT EYE", 42, {45, 44, 43, 42, 47, 46}));

  // Corner, upper lip, corner, lower lip.
  LayoutAnnotation outer{"OUTER MOUTH", false, {0, 6}, {}};
  for (int i = 48; i <= 59; ++i) outer.points.push_back(Direct(i));
  layout.push_back(outer);
  layout.push_back({"INNER MOUTH",
                    false,
                    {0, 6},
                    {Direct(60), Mid(60, 61), Direct(61), Direct(62), Direct(63), Mid(63, 64), Direct(64),
                     Mid(64, 65), Direct(65), Direct(66), Direct(67), Mid(67, 60)}});

  layout.push_back(Iris("RIGHT IRIS", 36, 36, {37, 38}, 39, {40, 41}));
  layout.push_back(Iris("LEFT IRIS", 42, 45, {44, 43}, 42, {47, 46}));
  return layout;
}

// Weights sorted by iBUG index, for comparing points.
LayoutPoint Sorted(LayoutPoint p) {
  std::sort(p.begin(), p.end(), [](const IbugWeight& a, const IbugWeight& b) { return a.ibug < b.ibug; });
  return p;
}

bool SamePoint(const LayoutPoint& a, const LayoutPoint& b) {
  const LayoutPoint x = Sorted(a), y = Sorted(b);
  if (x.size() != y.size()) return false;
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (x[k].ibug != y[k].ibug || x[k].weight != y[k].weight) return false;
  }
  return true;
}

// The slot of `wanted` in annotation `a`, or none.
LayoutSlot FindSlotIn(std::size_t a, const LayoutPoint& wanted) {
  const std::vector<LayoutPoint>& points = OutputLayout()[a].points;
  for (std::size_t p = 0; p < points.size(); ++p) {
    if (SamePoint(points[p], wanted)) return {static_cast<int>(a), static_cast<int>(p)};
  }
  return {};
}

// The first slot of `wanted`, looking first in annotation `preferred` (the
// eye centre and the iris centre are the same point of two annotations).
LayoutSlot FindSlot(const LayoutPoint& wanted, std::size_t preferred = 0) {
  const LayoutSlot there = FindSlotIn(preferred, wanted);
  if (there.annotation >= 0) return there;
  for (std::size_t a = 0; a < OutputLayout().size(); ++a) {
    const LayoutSlot slot = FindSlotIn(a, wanted);
    if (slot.annotation >= 0) return slot;
  }
  return {};
}

// The annotation whose label swaps RIGHT and LEFT with annotation `a`'s
// (itself for labels without a side).
std::size_t MirroredAnnotation(std::size_t a) {
  const std::string label = OutputLayout()[a].label;
  std::string other = label;
  if (label.rfind("RIGHT ", 0) == 0) other = "LEFT " + label.substr(6);
  if (label.rfind("LEFT ", 0) == 0) other = "RIGHT " + label.substr(5);
  for (std::size_t k = 0; k < OutputLayout().size(); ++k) {
    if (other == OutputLayout()[k].label) return k;
  }
  return a;
}

RK_Vector2D Place(const LayoutPoint& point, const std::array<RK_Vector2D, kIbugPoints>& ibug) {
  RK_Vector2D sum(0.0f, 0.0f);
  for (const IbugWeight& w : point) sum = sum + ibug[static_cast<std::size_t>(w.ibug)] * w.weight;
  return sum;
}

}  // namespace

const std::vector<LayoutAnnotation>& OutputLayout() {
  static const std::vector<LayoutAnnotation> layout = BuildLayout();
  return layout;
}

int MirroredIbug(int ibug) {
  static const std::array<int, kIbugPoints> mirror = [] {
    std::array<int, kIbugPoints> m{};
    for (int i = 0; i < kIbugPoints; ++i) m[static_cast<std::size_t>(i)] = i;
    const auto pair = [&m](int a, int b) {
      m[static_cast<std::size_t>(a)] = b;
      m[static_cast<std::size_t>(b)] = a;
    };
    for (int k = 0; k < 8; ++k) pair(k, 16 - k);                          // jaw
    for (int k = 0; k < 5; ++k) pair(17 + k, 26 - k);                     // brows
    pair(31, 35);                                                         // nose foot
    pair(32, 34);
    for (const auto& p : {std::pair<int, int>{36, 45}, {37, 44}, {38, 43}, {39, 42}, {40, 47}, {41, 46}}) {
      pair(p.first, p.second);                                            // eyes
    }
    for (int k = 0; k < 3; ++k) pair(48 + k, 54 - k);                     // upper outer lip
    for (int k = 0; k < 2; ++k) pair(55 + k, 59 - k);                     // lower outer lip
    pair(60, 64);                                                         // inner lips
    pair(61, 63);
    pair(65, 67);
    return m;
  }();
  return ibug >= 0 && ibug < kIbugPoints ? mirror[static_cast<std::size_t>(ibug)] : -1;
}

LayoutSlot SlotOfIbug(int ibug) { return FindSlot(Direct(ibug)); }

LayoutSlot MirroredSlot(const LayoutSlot& slot) {
  const std::vector<LayoutAnnotation>& layout = OutputLayout();
  if (slot.annotation < 0 || slot.annotation >= static_cast<int>(layout.size())) return {};
  const LayoutAnnotation& a = layout[static_cast<std::size_t>(slot.annotation)];
  if (slot.point < 0 || slot.point >= static_cast<int>(a.points.size())) return {};
  LayoutPoint mirrored = a.points[static_cast<std::size_t>(slot.point)];
  for (IbugWeight& w : mirrored) w.ibug = MirroredIbug(w.ibug);
  return FindSlot(mirrored, MirroredAnnotation(static_cast<std::size_t>(slot.annotation)));
}

bool IsDirectIbugPoint(const LayoutSlot& slot) {
  const std::vector<LayoutAnnotation>& layout = OutputLayout();
  if (slot.annotation < 0 || slot.annotation >= static_cast<int>(layout.size())) return false;
  const LayoutAnnotation& a = layout[static_cast<std::size_t>(slot.annotation)];
  if (slot.point < 0 || slot.point >= static_cast<int>(a.points.size())) return false;
  const LayoutPoint& p = a.points[static_cast<std::size_t>(slot.point)];
  return p.size() == 1 && p[0].weight == 1.0f;
}

RK_AnnoModel2D OutputModelFrom68(const std::array<RK_Vector2D, kIbugPoints>& points) {
  RK_AnnoModel2D model;
  for (const LayoutAnnotation& layout : OutputLayout()) {
    RK_Annotation2D& annotation = model.append_slot();
    annotation.label = layout.label;
    annotation.open = layout.open;
    for (int anchor : layout.anchors) annotation.anchors.append(anchor);
    for (const LayoutPoint& point : layout.points) annotation.append(Place(point, points));
  }
  return model;
}

bool HasOutputLayout(const RK_AnnoModel2D& model) {
  const std::vector<LayoutAnnotation>& layout = OutputLayout();
  if (model.count() != static_cast<std::int32_t>(layout.size())) return false;
  for (std::size_t a = 0; a < layout.size(); ++a) {
    const RK_Annotation2D& annotation = model[static_cast<std::int32_t>(a)];
    if (!(annotation.label == layout[a].label) ||
        annotation.count() != static_cast<std::int32_t>(layout[a].points.size())) {
      return false;
    }
  }
  return true;
}

bool MirrorOutputModel(const RK_AnnoModel2D& model, RK_AnnoModel2D& out) {
  if (!HasOutputLayout(model)) return false;
  RK_AnnoModel2D mirrored = model;
  for (std::int32_t a = 0; a < model.count(); ++a) {
    for (std::int32_t p = 0; p < model[a].count(); ++p) {
      const LayoutSlot to = MirroredSlot({a, p});
      mirrored[to.annotation][to.point] = RK_Vector2D(1.0f - model[a][p].x, model[a][p].y);
    }
  }
  out = mirrored;
  return true;
}

std::string IbugTableCsv() {
  std::ostringstream csv;
  csv << "ibug,label,point\n";
  for (int i = 0; i < kIbugPoints; ++i) {
    const LayoutSlot slot = SlotOfIbug(i);
    csv << i << ',' << OutputLayout()[static_cast<std::size_t>(slot.annotation)].label << ',' << slot.point << '\n';
  }
  return csv.str();
}
