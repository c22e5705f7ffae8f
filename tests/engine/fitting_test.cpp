// Landmark fitting in the engine: the models come from their records, the
// picture and head box are set directly, and the fitted shape is checked
// against the same steps computed here in double precision: mean shape,
// placement on the eye guesses by the similarity that takes the shape's eye
// centres onto them, and the four refinement passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <vector>

#include "engine/RK_Engine.h"
#include "engine/data_file_layout.h"
#include "tests/fit/cascade_fixtures.h"

namespace {

using Point = std::complex<double>;

constexpr std::int32_t kRows = 120;
constexpr std::int32_t kCols = 160;
constexpr float kFitErrorBase = -7.5f;

// Stage i adds `amount` to coordinate i whatever the picture shows.
RK_LS ConstantStage(std::int32_t coordinate, float amount) {
  RK_LS stage = ZeroStage(RK_LS::kSamples);
  stage.m_base[coordinate] = amount;
  return stage;
}

std::vector<RK_LS> Stages(std::int32_t count) {
  std::vector<RK_LS> stages;
  for (std::int32_t i = 0; i < count; ++i) stages.push_back(ConstantStage(i, 0.1f * static_cast<float>(i + 1)));
  return stages;
}

std::vector<unsigned char> FitErrorRecord() {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  RK_LS regressor = ZeroStage(RK_LS::kSamples, kFaceSamples, 1);
  regressor.m_base[0] = kFitErrorBase;
  return FitErrorBytes(fields, regressor);
}

// Reads the two records through the entries of KTR.data's layout.
void LoadFittingModels(RK_Engine& engine, std::int32_t stage_count) {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  const std::vector<RK_LS> stages = Stages(stage_count);
  const std::vector<std::vector<unsigned char>> records = {CascadeBytes(fields, Pointers(stages)), FitErrorRecord()};
  const char* const names[] = {"regressor cascade", "fit-error model"};
  const DataFileLayout& layout = full_layout();
  DataFileModels models = engine.models();
  for (std::size_t r = 0; r < records.size(); ++r) {
    const DataRecord* entry = std::find_if(layout.records, layout.records + layout.count,
                                           [&](const DataRecord& d) { return std::string(d.name) == names[r]; });
    ASSERT_NE(entry, layout.records + layout.count);
    ASSERT_NE(entry->read, nullptr) << names[r];
    RK_InStream in(records[r].data(), records[r].size());
    ASSERT_TRUE(entry->read(in, models)) << names[r];
  }
  ASSERT_EQ(engine.regressor_cascade.stage_count(), stage_count);
}

void SetPicture(RK_Engine& engine) {
  const RK_Array2D<unsigned char> grey = PatternPicture(kRows, kCols);
  engine.head.image.resize(kRows, kCols);
  for (std::int32_t r = 0; r < kRows; ++r) {
    for (std::int32_t c = 0; c < kCols; ++c) engine.head.image[r][c] = RK_Colour(grey[r][c], grey[r][c], grey[r][c], 255);
  }
  engine.head.detection.head_box.bottom_left = RK_Vector2D(0.3f, 0.2f);
  engine.head.detection.head_box.size = RK_Vector2D(0.4f, 0.6f);
}

// The mean shape for the picture, in pixels: 60 pixels tall (half the
// picture), centred.
std::vector<Point> MeanShape() {
  const RK_Vector mean = FaceMeanVector();
  std::vector<Point> points;
  for (std::int32_t k = 0; k < kFaceFlat; k += 2) points.emplace_back(mean[k], mean[k + 1]);
  const Point centre(50.0, 55.0);  // the trained shape spans x 30..70, y 40..70
  const double factor = 0.5 * kRows / 30.0;
  for (Point& p : points) p = (p - centre) * factor + Point(0.5 * kCols, 0.5 * kRows);
  return points;
}

// The similarity taking the eye centres onto the guesses: with the
// midpoints in line it maps both eyes exactly.
void Place(std::vector<Point>& points) {
  const Point right = 0.5 * (points[0] + points[1]);
  const Point left = 0.5 * (points[2] + points[3]);
  const Point right_guess((0.3 + 0.35 * 0.4) * kCols, (0.2 + 0.6 * 0.6) * kRows);
  const Point left_guess((0.3 + 0.65 * 0.4) * kCols, (0.2 + 0.6 * 0.6) * kRows);
  const Point a = (left_guess - right_guess) / (left - right);
  for (Point& p : points) p = a * (p - right) + right_guess;
}

double Diagonal(const std::vector<Point>& points) {
  double low_x = 1e9, high_x = -1e9, low_y = 1e9, high_y = -1e9;
  for (const Point& p : points) {
    low_x = std::min(low_x, p.real());
    high_x = std::max(high_x, p.real());
    low_y = std::min(low_y, p.imag());
    high_y = std::max(high_y, p.imag());
  }
  return std::hypot(high_x - low_x, high_y - low_y);
}

// Stage i adds 0.1 (i + 1) times m_step times the diagonal to coordinate i.
void RunStages(std::vector<Point>& points, std::int32_t first, std::int32_t count) {
  for (std::int32_t i = first; i < count; ++i) {
    const double move = 0.1 * (i + 1) * 0.25 * Diagonal(points);
    Point& p = points[static_cast<std::size_t>(i / 2)];
    p += i % 2 == 0 ? Point(move, 0.0) : Point(0.0, move);
  }
}

struct FittingCase {
  std::int32_t stages;
  std::int32_t later_first;  // half the stage count, rounded half away from zero
};

TEST(EngineFitting, FitsTheMeanShapeOnTheEyeGuessesInFourPasses) {
  const FittingCase cases[] = {{4, 2}, {5, 3}, {1, 1}, {0, 0}};
  for (const FittingCase& c : cases) {
    RK_Engine engine;
    LoadFittingModels(engine, c.stages);
    SetPicture(engine);
    engine.fit_landmarks();

    std::vector<Point> expected = MeanShape();
    Place(expected);
    RunStages(expected, 0, c.stages);
    for (int pass = 0; pass < 3; ++pass) RunStages(expected, std::min(c.later_first, std::max(c.stages - 1, 0)), c.stages);

    const RK_Vector fitted = Flat(engine.head.fitted, RK_Vector2D(kCols, kRows));
    ASSERT_EQ(fitted.length(), kFaceFlat);
    for (std::int32_t k = 0; k < kFacePoints; ++k) {
      EXPECT_NEAR(fitted[2 * k], expected[static_cast<std::size_t>(k)].real(), 2e-3) << c.stages << " stages, point " << k;
      EXPECT_NEAR(fitted[2 * k + 1], expected[static_cast<std::size_t>(k)].imag(), 2e-3) << c.stages << " stages, point " << k;
    }
    EXPECT_EQ(engine.head.fit_error, -kFitErrorBase) << "the absolute score";
  }
}

}  // namespace
