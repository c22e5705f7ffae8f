#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "tools/trainer/HeadEvaluation.h"

namespace {

// Eyes 30 px apart at (100, 100) and (130, 100): the framed head is 100 px
// wide around (115, 100 + 10).
EyeScene eyes_30_apart() {
  EyeScene scene;
  scene.right_eye = {100, 100};
  scene.left_eye = {130, 100};
  return scene;
}

TEST(MissedBox, ClassifiesTheFirstBoxOfAFaceWithoutEyes) {
  const EyeScene scene = eyes_30_apart();
  struct Case {
    cv::Rect2d box;
    MissedBox kind;
  };
  const Case cases[] = {
      {{65, 70, 100, 100}, MissedBox::kFraming},   // the framed head
      {{75, 80, 61, 61}, MissedBox::kFraming},     // just over 0.6 of it
      {{95, 85, 40, 40}, MissedBox::kPart},        // the eyes alone
      {{85, 80, 60, 60}, MissedBox::kPart},        // 0.6 of the head
      {{20, 10, 150, 150}, MissedBox::kAround},    // holds the head small
      {{300, 200, 100, 100}, MissedBox::kElsewhere},
      {{120, 60, 100, 100}, MissedBox::kElsewhere},  // beside the eyes' midpoint
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyMissedBox(c.box, scene), c.kind) << c.box;
}

// Answers every call with a head box; eyes only when told to.
class HeadOnlyLocator : public EyeLocator {
 public:
  explicit HeadOnlyLocator(bool eyes) : m_eyes(eyes) {}
  bool locate(const cv::Mat&, LocatedEyes& found) override {
    found.head = true;
    found.head_bottom_left = {60, 170};
    found.head_top_right = {170, 60};
    found.right_eye = {100, 100};
    found.left_eye = {130, 100};
    return m_eyes;
  }

 private:
  bool m_eyes;
};

TEST(MissedBox, MeasureFaceTellsAHeadWithoutEyes) {
  AnnotatedFace face;
  face.right_eye = {30, 40};
  face.left_eye = {50, 40};
  face.nose = {40, 55};
  EyeScene scene = eyes_30_apart();
  scene.face = &face;
  HeadFigures figures;
  HeadOnlyLocator without(false), with(true);
  EXPECT_EQ(MeasureFace(without, scene, 30, figures), HeadOutcome::kHeadWithoutEyes);
  EXPECT_EQ(MeasureFace(with, scene, 30, figures), HeadOutcome::kFound);
  EXPECT_EQ(figures.frontal[30].heads, 2u);
  EXPECT_EQ(figures.frontal[30].found, 1u);
}

}  // namespace
