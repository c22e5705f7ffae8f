// The output annotation layout: the committed table, the point rules, the
// reduced layout the regressors fit and the converter's copy table, and the
// mirror.

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fit/RK_AnnoConverter.h"
#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/AnnotationLayout.h"
#include "tools/model_pack/ConverterBuilder.h"

namespace {

// The iBUG points a label may draw on.
std::pair<int, int> FeatureRange(const std::string& label) {
  if (label == "FACE") return {0, 16};
  if (label == "BROW RIDGE") return {17, 26};
  if (label == "NOSE") return {27, 35};
  if (label == "RIGHT EYE" || label == "RIGHT IRIS") return {36, 41};
  if (label == "LEFT EYE" || label == "LEFT IRIS") return {42, 47};
  return {48, 67};
}

int IndexOf(const char* label) {
  const std::vector<LayoutAnnotation>& layout = OutputLayout();
  for (std::size_t a = 0; a < layout.size(); ++a) {
    if (std::string(layout[a].label) == label) return static_cast<int>(a);
  }
  return -1;
}

RK_AnnoModel2D SyntheticOutputModel() { return OutputModelFromPixels(synthetic_ibug::Face(), 200, 200); }

TEST(AnnotationLayout, CommittedTableIsTheLayouts) {
  std::ifstream file(std::string(OSPREL_SOURCE_DIR) + "/models/annotation_layout.csv");
  ASSERT_TRUE(file) << "models/annotation_layout.csv is missing";
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), IbugTableCsv());
}

TEST(AnnotationLayout, LabelsAndPointCountsAreThoseTheConverterNeeds) {
  const struct {
    const char* label;
    std::size_t at_least;
  } cases[] = {{"FACE", 19},        {"BROW RIDGE", 11}, {"NOSE", 24},       {"RIGHT EYE", 7},  {"LEFT EYE", 7},
               {"OUTER MOUTH", 11}, {"INNER MOUTH", 11}, {"RIGHT IRIS", 3}, {"LEFT IRIS", 3}};
  for (const auto& c : cases) {
    const int a = IndexOf(c.label);
    ASSERT_GE(a, 0) << c.label;
    EXPECT_GE(OutputLayout()[static_cast<std::size_t>(a)].points.size(), c.at_least) << c.label;
  }
}

TEST(AnnotationLayout, EveryIbugPointHasExactlyOneOutputPoint) {
  std::set<std::pair<int, int>> taken;
  for (int i = 0; i < kIbugPoints; ++i) {
    const LayoutSlot slot = SlotOfIbug(i);
    ASSERT_GE(slot.annotation, 0) << "iBUG " << i;
    EXPECT_TRUE(IsDirectIbugPoint(slot));
    EXPECT_TRUE(taken.insert({slot.annotation, slot.point}).second) << "iBUG " << i;
  }
}

// Derived points interpolate points of their own feature: weights in
// [0, 1] summing to 1, never an extrapolation.
TEST(AnnotationLayout, DerivedPointsInterpolateTheirOwnFeature) {
  for (const LayoutAnnotation& a : OutputLayout()) {
    const std::pair<int, int> range = FeatureRange(a.label);
    for (std::size_t p = 0; p < a.points.size(); ++p) {
      float sum = 0;
      for (const IbugWeight& w : a.points[p]) {
        EXPECT_GE(w.ibug, range.first) << a.label << " " << p;
        EXPECT_LE(w.ibug, range.second) << a.label << " " << p;
        EXPECT_GE(w.weight, 0.0f);
        EXPECT_LE(w.weight, 1.0f);
        sum += w.weight;
      }
      EXPECT_NEAR(sum, 1.0f, 1e-5f) << a.label << " " << p;
    }
  }
}

TEST(AnnotationLayout, ClosedContoursHaveAnchors) {
  for (const LayoutAnnotation& a : OutputLayout()) {
    if (!a.open) {
      EXPECT_FALSE(a.anchors.empty()) << a.label;
    }
  }
}

// The points the converter's rules look at: FACE 0 is the chin the nose
// rule drags; NOSE 1 and 23 are the wings and 12 the bridge top (the chin
// lies past the wings' mean away from the bridge top); the eye centres are
// point 6; the irises' point 2.
TEST(AnnotationLayout, ConverterRulePointsSitWhereTheRulesExpect) {
  EXPECT_EQ(SlotOfIbug(8), (LayoutSlot{IndexOf("FACE"), 0}));
  EXPECT_EQ(SlotOfIbug(31), (LayoutSlot{IndexOf("NOSE"), 1}));
  EXPECT_EQ(SlotOfIbug(35), (LayoutSlot{IndexOf("NOSE"), 23}));
  EXPECT_EQ(SlotOfIbug(27), (LayoutSlot{IndexOf("NOSE"), 12}));
  const RK_AnnoModel2D model = SyntheticOutputModel();
  const RK_Annotation2D& eye = model[model.find("RIGHT EYE")];
  const RK_Annotation2D& iris = model[model.find("RIGHT IRIS")];
  RK_Vector2D mean(0, 0);
  for (int k = 0; k < 6; ++k) mean = mean + eye[k] * (1.0f / 6.0f);
  EXPECT_NEAR(eye[6].x, mean.x, 1e-6f);
  EXPECT_NEAR(eye[6].y, mean.y, 1e-6f);
  EXPECT_NEAR(iris[2].x, mean.x, 1e-6f);
  EXPECT_NEAR(iris[2].y, mean.y, 1e-6f);
}

TEST(AnnotationLayout, ReducedLayoutHasTheFittedPointCounts) {
  RK_AnnoModel2D reduced = SyntheticOutputModel();
  ASSERT_TRUE(reduced.reduce_to_face_x());
  EXPECT_EQ(reduced.face_layout(), 1);
  const struct {
    const char* label;
    std::int32_t count;
  } cases[] = {{"FACE", 11},      {"BROW RIDGE", 6},  {"NOSE", 13},        {"RIGHT EYE", 4},
               {"LEFT EYE", 4},   {"OUTER MOUTH", 6}, {"INNER MOUTH", 6}};
  ASSERT_EQ(reduced.count(), 7);
  for (const auto& c : cases) {
    const int a = reduced.find(c.label);
    ASSERT_GE(a, 0) << c.label;
    EXPECT_EQ(reduced[a].count(), c.count) << c.label;
  }
}

// On an upright face the reduced inner mouth's point 1 (upper lip) is above
// point 5 (lower lip), so the converter keeps the order.
TEST(AnnotationLayout, UprightInnerMouthKeepsItsOrder) {
  RK_AnnoModel2D reduced = SyntheticOutputModel();
  ASSERT_TRUE(reduced.reduce_to_face_x());
  const RK_Annotation2D& inner = reduced[reduced.find("INNER MOUTH")];
  EXPECT_GT(inner[1].y, inner[5].y);
  EXPECT_GT(inner[2].y, inner[4].y);
}

// Every point the regressors fit is copied to an output point given by a
// hand-annotated iBUG point, except the eye centres (the mean of the six
// eye points) and four nose flank points: the copy table takes 13 nose
// points and the annotation has 9.
TEST(AnnotationLayout, CopyTableTakesEveryFittedPointFromAnAnnotatedPoint) {
  RK_AnnoConverter converter;
  converter.output_template = SyntheticOutputModel();
  ASSERT_TRUE(converter.BuildMaps());
  const std::set<std::pair<std::string, int>> derived = {
      {"RIGHT EYE", 6}, {"LEFT EYE", 6}, {"NOSE", 4}, {"NOSE", 5}, {"NOSE", 14}, {"NOSE", 16}};
  const RK_AnnoModel2D& reduced = converter.ReducedTemplate();
  std::set<std::pair<int, int>> sources;
  for (std::int32_t a = 0; a < converter.output_template.count(); ++a) {
    const std::string label = converter.output_template[a].label.text();
    for (std::int32_t p = 0; p < converter.output_template[a].count(); ++p) {
      if (!converter.CopyFlags()[a][p]) continue;
      const rk_coord source = converter.SourceMap()[a][p];
      EXPECT_TRUE(sources.insert({source.x, source.y}).second);
      EXPECT_TRUE(IsDirectIbugPoint({a, p}) || derived.count({label, p})) << label << " " << p;
    }
  }
  std::size_t reduced_points = 0;
  for (std::int32_t a = 0; a < reduced.count(); ++a) reduced_points += static_cast<std::size_t>(reduced[a].count());
  EXPECT_EQ(sources.size(), reduced_points);
}

TEST(AnnotationLayout, MirrorSlotsAreAnInvolutionThatSwapsSides) {
  for (std::size_t a = 0; a < OutputLayout().size(); ++a) {
    const std::string label = OutputLayout()[a].label;
    for (std::size_t p = 0; p < OutputLayout()[a].points.size(); ++p) {
      const LayoutSlot slot{static_cast<int>(a), static_cast<int>(p)};
      const LayoutSlot mirrored = MirroredSlot(slot);
      ASSERT_GE(mirrored.annotation, 0) << label << " " << p;
      EXPECT_EQ(MirroredSlot(mirrored), slot) << label << " " << p;
      const std::string other = OutputLayout()[static_cast<std::size_t>(mirrored.annotation)].label;
      if (label.rfind("RIGHT", 0) == 0) {
        EXPECT_EQ(other, "LEFT" + label.substr(5));
      } else if (label.rfind("LEFT", 0) == 0) {
        EXPECT_EQ(other, "RIGHT" + label.substr(4));
      } else {
        EXPECT_EQ(other, label);
      }
    }
  }
}

TEST(AnnotationLayout, MirroringAFaceTwiceGivesItBack) {
  const RK_AnnoModel2D model = SyntheticOutputModel();
  RK_AnnoModel2D once, twice;
  ASSERT_TRUE(MirrorOutputModel(model, once));
  ASSERT_TRUE(MirrorOutputModel(once, twice));
  for (std::int32_t a = 0; a < model.count(); ++a) {
    for (std::int32_t p = 0; p < model[a].count(); ++p) {
      EXPECT_NEAR(twice[a][p].x, model[a][p].x, 1e-6f);
      EXPECT_NEAR(twice[a][p].y, model[a][p].y, 1e-6f);
    }
  }
  // The mirror image's right eye is the original left eye, reflected.
  const RK_Vector2D right = once[once.find("RIGHT EYE")][6], left = model[model.find("LEFT EYE")][6];
  EXPECT_NEAR(right.x, 1.0f - left.x, 1e-6f);
  EXPECT_NEAR(right.y, left.y, 1e-6f);
}

// The mirror of the 68 points themselves, then converted, is the mirror of
// the converted face: the layout's mirror map agrees with the iBUG one.
TEST(AnnotationLayout, MirrorAgreesWithMirroredAnnotation) {
  const Ibug68 face = synthetic_ibug::Face();
  Ibug68 mirrored{};
  for (int i = 0; i < kIbugPoints; ++i) {
    const PixelPoint p = face[static_cast<std::size_t>(i)];
    mirrored[static_cast<std::size_t>(MirroredIbug(i))] = {199.0f - p.x, p.y};
  }
  RK_AnnoModel2D expected;
  ASSERT_TRUE(MirrorOutputModel(OutputModelFromPixels(face, 200, 200), expected));
  const RK_AnnoModel2D got = OutputModelFromPixels(mirrored, 200, 200);
  for (std::int32_t a = 0; a < got.count(); ++a) {
    for (std::int32_t p = 0; p < got[a].count(); ++p) {
      EXPECT_NEAR(got[a][p].x, expected[a][p].x, 1e-5f) << a << " " << p;
      EXPECT_NEAR(got[a][p].y, expected[a][p].y, 1e-5f) << a << " " << p;
    }
  }
}

TEST(AnnotationLayout, MirrorRefusesAnotherLayout) {
  RK_AnnoModel2D reduced = SyntheticOutputModel(), out;
  ASSERT_TRUE(reduced.reduce_to_face_x());
  EXPECT_FALSE(MirrorOutputModel(reduced, out));
  EXPECT_EQ(out.count(), 0);
}

}  // namespace
