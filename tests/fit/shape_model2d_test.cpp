// RK_ShapeModel2D: its record through the writer and back, refused records,
// and Fit on a square whose one mode is a trapezoid deformation (a change no
// similarity transform can make, so the frame fit ignores it).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/RK_InStream.h"
#include "tests/fit/annotation_fixtures.h"
#include "tests/fit/shape_model_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/shape_model_writers.h"

namespace {

const std::vector<float> kSquare = {-1, -1, 1, -1, 1, 1, -1, 1};
// Unit trapezoid mode: bottom corners move apart, top corners together.
const std::vector<float> kTrapezoid = {-0.5f, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0};

RK_Vector Shape(const std::vector<float>& base, const std::vector<float>& mode, float amount) {
  RK_Vector v(static_cast<std::int32_t>(base.size()));
  for (std::int32_t i = 0; i < v.length(); ++i) v[i] = base[i] + amount * mode[i];
  return v;
}

// x ↦ s·R(angle)·x + t for every point.
RK_Vector Moved(const RK_Vector& x, float s, float angle, float tx, float ty) {
  RK_Vector out(x.length());
  const float c = std::cos(angle), n = std::sin(angle);
  for (std::int32_t i = 0; i + 1 < x.length(); i += 2) {
    out[i] = s * (c * x[i] - n * x[i + 1]) + tx;
    out[i + 1] = s * (n * x[i] + c * x[i + 1]) + ty;
  }
  return out;
}

std::unique_ptr<RK_ShapeModel2D> SquareModel() {
  const RK_AnnoModel2D square_template = MakeModel({MakeAnnotation("FACE", {{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
  return TrainedShapeModel(square_template, {Shape(kSquare, kTrapezoid, 2.0f), Shape(kSquare, kTrapezoid, -2.0f)},
                           95.0f);
}

void ExpectNear(const RK_Vector& actual, const RK_Vector& expected, float tolerance, const char* what) {
  ASSERT_EQ(actual.length(), expected.length()) << what;
  for (std::int32_t i = 0; i < actual.length(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " " << i;
}

TEST(ShapeModel2DRecord, RoundTripsAndEveryTruncationFails) {
  auto model = SquareModel();
  model->carried_ints[1] = 7;
  model->carried_points.resize(0, 1);
  model->carried_points[1] = RK_Vector2D(3, 4);
  RK_OutStream out;
  rk_write(out, *model);
  RK_ShapeModel2D back;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), back));
  EXPECT_EQ(back.Template().count(), 1);
  EXPECT_EQ(back.carried_ints[1], 7);
  EXPECT_FLOAT_EQ(back.carried_points[1].y, 4.0f);
  ASSERT_NE(back.StatModel(), nullptr);
  EXPECT_EQ(back.StatModel()->GetEigenvalues().length(), 1);
  RK_OutStream again;
  rk_write(again, back);
  EXPECT_EQ(again.bytes(), out.bytes());
  EXPECT_TRUE(FailsOnEveryTruncation<RK_ShapeModel2D>(out.bytes()));
}

TEST(ShapeModel2DRecord, RefusesOtherModelTypesAndMeanShapesTheModelCannotProject) {
  struct Case {
    const char* name;
    std::int32_t model_type;
    std::vector<float> mean_shape;
    const char* message;
  };
  const Case cases[] = {
      {"model type 2", 2, kSquare, "Error! RK_ShapeModel2D::Read() model type 2 not supported\n"},
      {"mean shape shorter than the model's mean", 1, {-1, -1, 1, -1, 1, 1}, ""},
      {"odd mean shape", 1, {-1, -1, 1, -1, 1, 1, -1}, ""},
      {"mean shape not finite", 1, {-1, -1, 1, -1, 1, NAN, -1, 1}, ""},
  };
  for (const Case& c : cases) {
    auto model = SquareModel();
    model->model_type = c.model_type;
    model->mean_shape = Shape(c.mean_shape, c.mean_shape, 0.0f);
    RK_OutStream out;
    rk_write(out, *model);
    RK_InStream in(out.bytes().data(), out.bytes().size());
    RK_ShapeModel2D back;
    testing::internal::CaptureStderr();
    EXPECT_EQ(back.Read(in), nullptr) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
  }
}

TEST(ShapeModel2DFit, KeepsAShapeTheModelExplainsInAnyFrame) {
  auto model = SquareModel();
  const RK_Vector shape = Shape(kSquare, kTrapezoid, 1.5f);
  for (const RK_Vector& x : {Moved(model->mean_shape, 37.0f, 0.4f, 200.0f, -50.0f), Moved(shape, 0.5f, -1.2f, 3, 9)}) {
    RK_Vector fitted = x;
    model->Fit(fitted, 0);
    ExpectNear(fitted, x, 1e-3f * 37.0f, "explained shape");
  }
}

TEST(ShapeModel2DFit, RemovesWhatTheModelCannotExplainAndLimitsTheDistance) {
  auto model = SquareModel();
  const float variance = model->StatModel()->GetEigenvalues()[0];
  model->StatModel()->SetLimit(150.0f);
  // Distance b²/λ = 600 is pulled to 150: b halves.
  const float b600 = std::sqrt(600.0f * variance);
  RK_Vector x = Moved(Shape(kSquare, kTrapezoid, b600), 10.0f, 0.3f, 5, 5);
  model->Fit(x, 0);
  ExpectNear(x, Moved(Shape(kSquare, kTrapezoid, b600 / 2), 10.0f, 0.3f, 5, 5), 2e-3f * 10.0f, "limited");
  // A corner pushed off the model is pulled back onto it.
  RK_Vector off = Moved(model->mean_shape, 4.0f, 0.0f, 0, 0);
  off[1] -= 0.5f;
  model->Fit(off, 0);
  RK_Vector again = off;
  model->Fit(again, 0);
  ExpectNear(again, off, 1e-4f, "fit is idempotent");
  EXPECT_GT(off[1], -4.5f + 0.1f);
}

TEST(ShapeModel2DFit, LeavesShapesItCannotFitAlone) {
  auto model = SquareModel();
  const RK_Vector collapsed = Shape({3, 3, 3, 3, 3, 3, 3, 3}, kSquare, 0.0f);
  const RK_Vector too_short = Shape({1, 2, 3, 4, 5, 6}, kSquare, 0.0f);
  RK_ShapeModel2D without_model;
  without_model.mean_shape = model->mean_shape;
  struct Case {
    const char* name;
    const RK_ShapeModel2D& model;
    RK_Vector x;
  };
  const Case cases[] = {
      {"collapsed to one point", *model, collapsed},
      {"other length", *model, too_short},
      {"no statistical model", without_model, Moved(model->mean_shape, 2.0f, 0.0f, 0, 0)},
  };
  for (const Case& c : cases) {
    RK_Vector x = c.x;
    c.model.Fit(x, 0);
    ExpectNear(x, c.x, 0.0f, c.name);
  }
}

}  // namespace
