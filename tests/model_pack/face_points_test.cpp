// Hand annotations turned into the output layout: the .pts parser (a
// hand-written synthetic face, then every way a file can be broken), the
// pixel-to-normalised mapping, and the sparse five-point and pupil rows.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/FacePoints.h"
#include "tools/trainer/TempFolder.h"

namespace {

const char kTwoPoints[] = "version: 1\nn_points: 68\n{\n";

TEST(FacePoints, ParsesAPtsFileAndPlacesThePointsInTheOutputSet) {
  const Ibug68 face = synthetic_ibug::Face();
  Ibug68 read{};
  ASSERT_TRUE(ParsePts68(synthetic_ibug::PtsText(face), read));
  for (int i = 0; i < kIbugPoints; ++i) {
    EXPECT_NEAR(read[static_cast<std::size_t>(i)].x, face[static_cast<std::size_t>(i)].x, 1e-3f);
    EXPECT_NEAR(read[static_cast<std::size_t>(i)].y, face[static_cast<std::size_t>(i)].y, 1e-3f);
  }
  const RK_AnnoModel2D model = OutputModelFromPixels(read, 200, 100);
  // The chin, iBUG 8, is FACE point 0: x = (col + 0.5) / 200, y = 1 - (row + 0.5) / 100.
  const PixelPoint chin = read[8];
  EXPECT_FLOAT_EQ(model[model.find("FACE")][0].x, (chin.x + 0.5f) / 200.0f);
  EXPECT_FLOAT_EQ(model[model.find("FACE")][0].y, 1.0f - (chin.y + 0.5f) / 100.0f);
  EXPECT_TRUE(HasOutputLayout(model));
}

TEST(FacePoints, RefusesEveryBrokenPtsText) {
  const std::string good = synthetic_ibug::PtsText(synthetic_ibug::Face());
  const std::string body = good.substr(good.find("{\n") + 2);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another version", "version: 2\n" + good.substr(good.find('\n') + 1)},
      {"another count", "version: 1\nn_points: 67\n{\n" + body},
      {"no opening brace", "version: 1\nn_points: 68\n" + body},
      {"no closing brace", good.substr(0, good.rfind('}'))},
      {"67 points", std::string(kTwoPoints) + body.substr(body.find('\n') + 1)},
      {"a point without y", std::string(kTwoPoints) + "12.5\n" + body.substr(body.find('\n') + 1)},
      {"a point that is not a number", std::string(kTwoPoints) + "nan 3\n" + body.substr(body.find('\n') + 1)},
      {"a point with a third value", std::string(kTwoPoints) + "1 2 3\n" + body.substr(body.find('\n') + 1)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    Ibug68 points{};
    points[0] = {-7.0f, -7.0f};
    EXPECT_FALSE(ParsePts68(c.text, points)) << c.what;
    EXPECT_EQ(points[0].x, -7.0f) << c.what << ": a refused text changed the points";
  }
}

TEST(FacePoints, RefusesTheTextCutAtEveryByte) {
  const std::string good = synthetic_ibug::PtsText(synthetic_ibug::Face());
  const std::size_t last_brace = good.rfind('}');
  for (std::size_t n = 0; n <= last_brace; ++n) {
    Ibug68 points{};
    EXPECT_FALSE(ParsePts68(good.substr(0, n), points)) << "cut at " << n;
  }
  Ibug68 points{};
  EXPECT_TRUE(ParsePts68(good.substr(0, last_brace + 1), points));
}

TEST(FacePoints, ReadsAFileAndRefusesAMissingOne) {
  const TempFolder folder;
  const std::string path = folder.file("osprel_face.pts");
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  const std::string text = synthetic_ibug::PtsText(synthetic_ibug::Face());
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  Ibug68 points{};
  EXPECT_TRUE(ReadPts68(path, points));
  std::remove(path.c_str());
  EXPECT_FALSE(ReadPts68(path, points));
}

// The sparse rows land on the output points that mean the same place.
TEST(FacePoints, FivePointAndPupilRowsLandOnTheirOutputPoints) {
  const RK_AnnoModel2D full = OutputModelFromPixels(synthetic_ibug::Face(), 200, 200);
  const std::vector<PlacedPoint> five =
      PlacedFromFive({PixelPoint{10, 20}, PixelPoint{30, 20}, PixelPoint{20, 30}, PixelPoint{12, 40}, PixelPoint{28, 40}}, 100, 100);
  ASSERT_EQ(five.size(), 5u);
  const struct {
    const char* label;
    int point;
  } five_slots[] = {{"RIGHT EYE", 6}, {"LEFT EYE", 6}, {"NOSE", 6}, {"OUTER MOUTH", 0}, {"OUTER MOUTH", 6}};
  for (std::size_t k = 0; k < five.size(); ++k) {
    EXPECT_EQ(five[k].slot, (LayoutSlot{full.find(five_slots[k].label), five_slots[k].point})) << k;
  }
  EXPECT_FLOAT_EQ(five[0].position.x, 10.5f / 100.0f);
  EXPECT_FLOAT_EQ(five[0].position.y, 1.0f - 20.5f / 100.0f);

  std::array<PixelPoint, 29> row{};
  for (int k = 0; k < 29; ++k) row[static_cast<std::size_t>(k)] = {static_cast<float>(k), 0.0f};
  const std::vector<PlacedPoint> pupils = PlacedFromPupilRow(row, 100, 100);
  ASSERT_EQ(pupils.size(), 21u);
  EXPECT_EQ(pupils[0].slot, (LayoutSlot{full.find("RIGHT IRIS"), 2}));
  EXPECT_EQ(pupils[1].slot, (LayoutSlot{full.find("LEFT IRIS"), 2}));
  EXPECT_FLOAT_EQ(pupils[0].position.x, 16.5f / 100.0f);
  // Row point 28 is the chin: FACE point 0.
  EXPECT_EQ(pupils.back().slot, (LayoutSlot{full.find("FACE"), 0}));
  EXPECT_FLOAT_EQ(pupils.back().position.x, 28.5f / 100.0f);
}

}  // namespace
