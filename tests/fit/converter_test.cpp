// RK_AnnoConverter on a synthetic 3-D face: the maps it derives, the
// conversion of perspective pictures at known rotations against the full
// pictures, the template choice and limits, the inner-mouth rule, the held
// points, and the record through its writer and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/rotation_angles.h"
#include "tests/fit/converter_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/converter_writers.h"

namespace {

using namespace converter_fixture;

const RK_Vector2D kFrameSize(kFrame, kFrame);

// `model` without point `point` of annotation `a` (point -1: without the
// whole annotation).
RK_AnnoModel2D Without(const RK_AnnoModel2D& model, std::int32_t a, std::int32_t point) {
  RK_AnnoModel2D out;
  for (std::int32_t i = 0; i < model.count(); ++i) {
    if (i == a && point < 0) continue;
    RK_Annotation2D annotation = model[i];
    if (i == a) {
      annotation.clear();
      for (std::int32_t j = 0; j < model[i].count(); ++j) {
        if (j != point) annotation.append(model[i][j]);
      }
    }
    out.append(annotation);
  }
  return out;
}

// Largest distance in pixels between the points of two models of one layout.
float WorstPixelError(const RK_AnnoModel2D& a, const RK_AnnoModel2D& b) {
  float worst = 0.0f;
  for (std::int32_t i = 0; i < a.count(); ++i) {
    for (std::int32_t j = 0; j < a[i].count(); ++j) {
      const float dx = (a[i][j].x - b[i][j].x) * kFrame, dy = (a[i][j].y - b[i][j].y) * kFrame;
      worst = std::max(worst, std::sqrt(dx * dx + dy * dy));
    }
  }
  return worst;
}

TEST(ConverterMaps, CopyFlagsSourcesAndLabelIndicesFollowTheLabels) {
  auto converter = SyntheticConverter();
  const RK_AnnoModel2D& out = converter->output_template;
  struct Case {
    const char* label;
    std::vector<int> copied;
  };
  const Case cases[] = {
      {"FACE", {4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18}},
      {"NOSE", {1, 4, 5, 6, 8, 10, 12, 14, 16, 18, 19, 20, 23}},
      {"RIGHT EYE", {0, 2, 4, 6}},
      {"INNER MOUTH", {0, 2, 4, 6, 8, 10}},
      {"RIGHT IRIS", {}},
  };
  for (const Case& c : cases) {
    const std::int32_t a = out.find(c.label);
    ASSERT_GE(a, 0) << c.label;
    const std::int32_t reduced = converter->ReducedTemplate().find(c.label);
    int k = 0;
    for (std::int32_t j = 0; j < out[a].count(); ++j) {
      const bool copied = std::find(c.copied.begin(), c.copied.end(), j) != c.copied.end();
      EXPECT_EQ(converter->CopyFlags()[a][j], copied) << c.label << " point " << j;
      EXPECT_EQ(converter->SourceMap()[a][j].x, reduced) << c.label << " point " << j;
      EXPECT_EQ(converter->SourceMap()[a][j].y, copied ? k++ : -1) << c.label << " point " << j;
    }
  }
  EXPECT_EQ(converter->ReducedTemplate().find("RIGHT IRIS"), -1);
  EXPECT_EQ(converter->FaceIndex(), out.find("FACE"));
  EXPECT_EQ(converter->NoseIndex(), converter->ReducedTemplate().find("NOSE"));
  EXPECT_EQ(converter->InnerMouthIndex(), converter->ReducedTemplate().find("INNER MOUTH"));
  EXPECT_EQ(converter->OuterMouthIndex(), converter->ReducedTemplate().find("OUTER MOUTH"));
}

TEST(ConverterChoice, TemplateCellRoundsHalfAwayFromZeroAndClamps) {
  auto converter = SyntheticConverter();
  struct Case {
    float first, second;
    std::int32_t column, row;
  };
  const Case cases[] = {{24.9f, 0, 2, 0},   {25.0f, 0, 3, 0},   {-25.0f, 0, -3, 0}, {-24.9f, 14.9f, -2, 1},
                        {90.0f, -15.0f, 3, -2}, {-90.0f, 40.0f, -3, 2}, {0, -25.0f, 0, -2}};
  for (const Case& c : cases) {
    const rk_coord cell = converter->TemplateCell(RK_Vector3D(c.first, c.second, 0));
    EXPECT_EQ(cell.x, c.column) << c.first << ", " << c.second;
    EXPECT_EQ(cell.y, c.row) << c.first << ", " << c.second;
  }
  for (std::int32_t row : {-2, 2}) EXPECT_FLOAT_EQ(converter->LimitForRow(row), 300.0f);
  for (std::int32_t row : {-1, 0, 1}) EXPECT_FLOAT_EQ(converter->LimitForRow(row), 150.0f);
}

TEST(ConverterConvert, RotatedFacesBecomeTheirFullPicturesThroughTheTemplateOfTheirAngles) {
  const RK_Vector3D cases[] = {{0, 0, 0}, {20, -10, 0}, {-20, 10, 0}, {10, 20, 0}, {-30, -20, 0}};
  for (const RK_Vector3D& angles : cases) {
    SCOPED_TRACE(testing::Message() << "angles " << angles.x << ", " << angles.y);
    auto converter = SyntheticConverter();
    RK_AnnoModel2D model = ReducedPicture(angles);
    ASSERT_TRUE(converter->Convert(kFrameSize, model));
    RK_Vector3D found;
    ASSERT_TRUE(AnglesFromMatrix(converter->pose_estimator.m_rotation, found, false));
    EXPECT_NEAR(found.x, angles.x, 1.0f);
    EXPECT_NEAR(found.y, angles.y, 1.0f);
    const rk_coord cell = converter->TemplateCell(found);
    EXPECT_EQ(cell.x, static_cast<std::int32_t>(angles.x / 10));
    EXPECT_EQ(cell.y, static_cast<std::int32_t>(angles.y / 10));
    EXPECT_FLOAT_EQ(converter->shape_model.StatModel()->GetLimit(), cell.y == -2 || cell.y == 2 ? 300.0f : 150.0f);
    const RK_AnnoModel2D full = FramePicture(angles);
    ASSERT_EQ(model.count(), full.count());
    for (std::int32_t a = 0; a < model.count(); ++a) {
      EXPECT_EQ(model[a].label, full[a].label);
      ASSERT_EQ(model[a].count(), full[a].count()) << model[a].label.text();
      EXPECT_EQ(model[a].anchors.count(), full[a].anchors.count()) << model[a].label.text();
    }
    // The chin, dragged to the nose extrapolation, lands on the picture's
    // chin too: the synthetic face is built to that rule.
    EXPECT_LT(WorstPixelError(model, full), 1.5f);
  }
}

TEST(ConverterConvert, CopiedPointsKeepTheirFittedPositionsAndIrisesFollowTheWarp) {
  auto converter = SyntheticConverter();
  RK_AnnoModel2D fitted = ReducedPicture(RK_Vector3D(10, 10, 0));
  // Noise on the fitted points that the shape model cannot follow.
  for (std::int32_t a = 0; a < fitted.count(); ++a) {
    for (std::int32_t j = 0; j < fitted[a].count(); ++j) fitted[a][j].x += ((a * 7 + j * 3) % 5 - 2) * 0.002f;
  }
  RK_AnnoModel2D model = fitted;
  ASSERT_TRUE(converter->Convert(kFrameSize, model));
  for (std::int32_t a = 0; a < model.count(); ++a) {
    for (std::int32_t j = 0; j < model[a].count(); ++j) {
      const rk_coord source = converter->SourceMap()[a][j];
      if (!converter->CopyFlags()[a][j]) continue;
      EXPECT_NEAR(model[a][j].x, fitted[source.x][source.y].x, 1e-6f) << model[a].label.text() << " " << j;
      EXPECT_NEAR(model[a][j].y, fitted[source.x][source.y].y, 1e-6f) << model[a].label.text() << " " << j;
    }
  }
  const RK_AnnoModel2D full = FramePicture(RK_Vector3D(10, 10, 0));
  const std::int32_t iris = model.find("RIGHT IRIS");
  for (std::int32_t j = 0; j < model[iris].count(); ++j) {
    EXPECT_NEAR(model[iris][j].x * kFrame, full[iris][j].x * kFrame, 3.0f);
    EXPECT_NEAR(model[iris][j].y * kFrame, full[iris][j].y * kFrame, 3.0f);
  }
}

TEST(ConverterConvert, InnerMouthListedLowerLipFirstIsPutInOrderAndEqualHeightsAreLeft) {
  const RK_AnnoModel2D upright = ReducedPicture(RK_Vector3D(0, 10, 0));
  auto converter = SyntheticConverter();
  const std::int32_t mouth = converter->InnerMouthIndex();
  RK_AnnoModel2D expected = upright;
  ASSERT_TRUE(converter->Convert(kFrameSize, expected));

  RK_AnnoModel2D swapped = upright;
  std::swap(swapped[mouth][1], swapped[mouth][5]);
  std::swap(swapped[mouth][2], swapped[mouth][4]);
  ASSERT_GT(swapped[mouth][5].y, swapped[mouth][1].y);
  auto second = SyntheticConverter();
  ASSERT_TRUE(second->Convert(kFrameSize, swapped));
  EXPECT_EQ(WorstPixelError(swapped, expected), 0.0f);

  RK_AnnoModel2D level = upright;
  level[mouth][5].y = level[mouth][1].y;
  const RK_Vector2D p1 = level[mouth][1], p5 = level[mouth][5];
  auto third = SyntheticConverter();
  ASSERT_TRUE(third->Convert(kFrameSize, level));
  const std::int32_t out_mouth = level.find("INNER MOUTH");
  EXPECT_NEAR(level[out_mouth][2].x, p1.x, 1e-6f);
  EXPECT_NEAR(level[out_mouth][10].x, p5.x, 1e-6f);
}

// A closed mouth fits the inner lips onto each other: the repeated points
// must not break the warp, which would leave every warped point at the
// origin. Without a shape model to pull them back, the warped points away
// from the inner mouth still land on the picture.
TEST(ConverterConvert, AClosedMouthKeepsTheWarp) {
  const RK_Vector3D angles(14, -14, 0);
  auto converter = SyntheticConverter();
  converter->shape_model.SetStatModel(nullptr);
  const std::int32_t mouth = converter->InnerMouthIndex();
  RK_AnnoModel2D model = ReducedPicture(angles);
  model[mouth][5] = model[mouth][1];
  model[mouth][4] = model[mouth][2];
  ASSERT_TRUE(converter->Convert(kFrameSize, model));
  // FACE, whose chin is dragged without the model to straighten it, and the
  // inner mouth, fitted closed, are left out.
  const RK_AnnoModel2D full = FramePicture(angles);
  const std::int32_t out_mouth = full.find("INNER MOUTH"), face = full.find("FACE");
  const RK_AnnoModel2D rest = Without(Without(model, out_mouth, -1), face, -1);
  EXPECT_LT(WorstPixelError(rest, Without(Without(full, out_mouth, -1), face, -1)), 3.5f)
      << "the thin-plate warp, not only a similarity transform, carries the template";
}

// Fitted points all on one place leave one distinct pair, too few for a
// warp: the other points follow the pairs' similarity transform (here none
// can be fitted: the identity) rather than falling to the origin.
TEST(ConverterConvert, WithoutAWarpTheTemplateFollowsBySimilarity) {
  auto converter = SyntheticConverter();
  converter->shape_model.SetStatModel(nullptr);
  RK_AnnoModel2D model = ReducedPicture(RK_Vector3D(0, 0, 0));
  for (std::int32_t a = 0; a < model.count(); ++a) {
    for (std::int32_t j = 0; j < model[a].count(); ++j) model[a][j] = RK_Vector2D(0.5f, 0.5f);
  }
  ASSERT_TRUE(converter->Convert(kFrameSize, model));
  const std::int32_t iris = model.find("RIGHT IRIS");
  for (std::int32_t j = 0; j < model[iris].count(); ++j) {
    EXPECT_TRUE(std::isfinite(model[iris][j].x) && std::isfinite(model[iris][j].y));
    EXPECT_GT(model[iris][j].x, 0.2f) << "not at the origin";
  }
}

TEST(ConverterConvert, RefusesAFittedSetOutsideTheReducedLayout) {
  auto converter = SyntheticConverter();
  const RK_AnnoModel2D full = FramePicture(RK_Vector3D(0, 0, 0));
  const RK_AnnoModel2D shorter = Without(ReducedPicture(RK_Vector3D(0, 0, 0)), 2, 0);
  for (const RK_AnnoModel2D& refused : {full, shorter}) {
    RK_AnnoModel2D model = refused;
    EXPECT_FALSE(converter->Convert(kFrameSize, model));
    EXPECT_EQ(WorstPixelError(model, refused), 0.0f);
  }
}

std::vector<unsigned char> Written(const RK_AnnoConverter& converter) {
  RK_OutStream out;
  rk_write(out, converter);
  return out.bytes();
}

TEST(ConverterRecord, RoundTripsConvertsAlikeAndEveryTruncationFails) {
  auto converter = SyntheticConverter();
  const std::vector<unsigned char> bytes = Written(*converter);
  RK_AnnoConverter back;
  ASSERT_TRUE(ReadsBackWhole(bytes, back));
  EXPECT_EQ(Written(back), bytes);
  RK_AnnoModel2D a = ReducedPicture(RK_Vector3D(-10, 5, 0)), b = a;
  ASSERT_TRUE(converter->Convert(kFrameSize, a));
  ASSERT_TRUE(back.Convert(kFrameSize, b));
  EXPECT_EQ(WorstPixelError(a, b), 0.0f);
  EXPECT_TRUE(FailsOnEveryTruncation<RK_AnnoConverter>(bytes));
}

TEST(ConverterRecord, RefusesLayoutsAndShapesTheConversionCannotUse) {
  struct Case {
    const char* name;
    std::function<void(RK_AnnoConverter&)> spoil;
  };
  const Case cases[] = {
      {"NOSE of 23 points", [](RK_AnnoConverter& c) { c.output_template = Without(c.output_template, 2, 23); }},
      {"no INNER MOUTH", [](RK_AnnoConverter& c) { c.output_template = Without(c.output_template, 6, -1); }},
      {"no template shapes", [](RK_AnnoConverter& c) { c.templates.resize(0, 0); }},
      {"short template shape", [](RK_AnnoConverter& c) { c.templates[1][-3].resize(10); }},
      {"template value not finite", [](RK_AnnoConverter& c) { c.templates[0][0][5] = NAN; }},
      {"shape model of another length", [](RK_AnnoConverter& c) { c.output_template[7].append(RK_Vector2D(0.5f, 0.5f)); }},
  };
  for (const Case& c : cases) {
    auto converter = SyntheticConverter();
    c.spoil(*converter);
    const std::vector<unsigned char> bytes = Written(*converter);
    RK_InStream in(bytes.data(), bytes.size());
    RK_AnnoConverter back;
    EXPECT_EQ(back.Read(in), nullptr) << c.name;
  }
}

}  // namespace
