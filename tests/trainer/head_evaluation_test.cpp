#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/trainer/HeadEvaluation.h"
#include "tools/trainer/LibraryCopy.h"

namespace {

// Answers each call with the next scripted answer.
class ScriptedLocator : public EyeLocator {
 public:
  struct Answer {
    bool eyes;
    LocatedEyes located;
  };
  explicit ScriptedLocator(std::vector<Answer> answers) : m_answers(std::move(answers)) {}
  bool locate(const cv::Mat&, LocatedEyes& found) override {
    const Answer& a = m_answers.at(m_next++);
    found = a.located;
    return a.eyes;
  }

 private:
  std::vector<Answer> m_answers;
  std::size_t m_next = 0;
};

AnnotatedFace annotated(double nose_x) {
  AnnotatedFace face;
  face.path = "synthetic.png";
  face.right_eye = {30, 40};
  face.left_eye = {50, 40};
  face.nose = {static_cast<float>(nose_x), 55};
  return face;
}

// A face whose eyes are 30 px apart at (100, 100) and (130, 100).
EyeScene scene_of(const AnnotatedFace& face) {
  EyeScene scene;
  scene.face = &face;
  scene.bgr = cv::Mat(8, 8, CV_8UC3, cv::Scalar(128, 128, 128));
  scene.right_eye = {100, 100};
  scene.left_eye = {130, 100};
  return scene;
}

LocatedEyes located(bool head, cv::Point2d right = {}, cv::Point2d left = {}) {
  LocatedEyes l;
  l.head = head;
  l.head_bottom_left = {80, 160};
  l.head_top_right = {150, 60};
  l.right_eye = right;
  l.left_eye = left;
  return l;
}

// Faces: a found frontal face (worse eye 6 px off = 0.2 eye distances), a
// frontal face with a head box but no eyes, a turned face with nothing, a
// turned face found exactly, and a frontal face whose head box and eyes are
// elsewhere in the picture (another face); near-frontal and all are counted
// apart, by eye distance.
TEST(HeadEvaluation, CountsFacesByPoseAndEyeDistance) {
  const AnnotatedFace frontal = annotated(40), turned = annotated(48);
  ASSERT_TRUE(frontal.frontal());
  ASSERT_FALSE(turned.frontal());
  ScriptedLocator locator({{true, located(true, {103, 100}, {130, 94})},
                           {false, located(true)},
                           {false, located(false)},
                           {true, located(true, {100, 100}, {130, 100})},
                           {true, located(true, {160, 100}, {190, 100})}});
  HeadFigures figures;
  EXPECT_EQ(MeasureFace(locator, scene_of(frontal), 30, figures), HeadOutcome::kFound);
  EXPECT_EQ(MeasureFace(locator, scene_of(frontal), 30, figures), HeadOutcome::kHeadWithoutEyes);
  EXPECT_EQ(MeasureFace(locator, scene_of(turned), 30, figures), HeadOutcome::kNoHead);
  EXPECT_EQ(MeasureFace(locator, scene_of(turned), 50, figures), HeadOutcome::kFound);
  EyeScene far_off = scene_of(frontal);
  far_off.right_eye += cv::Point2d(300, 200);
  far_off.left_eye += cv::Point2d(300, 200);
  EXPECT_EQ(MeasureFace(locator, far_off, 50, figures), HeadOutcome::kElsewhere);

  const EyeFigures& f30 = figures.frontal.at(30);
  EXPECT_EQ(f30.faces, 2u);
  EXPECT_EQ(f30.heads, 2u);
  EXPECT_EQ(f30.found, 1u);
  ASSERT_EQ(f30.errors.size(), 1u);
  EXPECT_NEAR(f30.errors[0], 0.2, 1e-12);
  const EyeFigures& a30 = figures.all.at(30);
  EXPECT_EQ(a30.faces, 3u);
  EXPECT_EQ(a30.heads, 2u);
  EXPECT_EQ(a30.found, 1u);
  EXPECT_EQ(figures.frontal_elsewhere.at(30) + figures.all_elsewhere.at(30), 0u);

  const EyeFigures& f50 = figures.frontal.at(50);
  EXPECT_EQ(f50.faces, 1u) << "a turned face is not near-frontal";
  EXPECT_EQ(f50.heads + f50.found, 0u) << "a box off the face is neither a head box nor found";
  EXPECT_EQ(figures.frontal_elsewhere.at(50), 1u);
  EXPECT_EQ(figures.all.at(50).faces, 2u);
  EXPECT_EQ(figures.all.at(50).found, 1u);
  EXPECT_EQ(figures.all_elsewhere.at(50), 1u);
  EXPECT_EQ(figures.own_size.pictures + figures.scene_size.pictures, 0u);
}

// The head box wanted around eyes 20 px apart at (30, 40) and (50, 40) is
// 60.6 px square, from (9.7, 15.8) to (70.3, 76.4); only the near-frontal
// faces whose picture holds it are counted among the heads inside.
TEST(HeadEvaluation, CountsTheHeadsTheirPictureHolds) {
  AnnotatedFace face = annotated(40);
  EXPECT_TRUE(HeadInsidePicture(face, cv::Size(80, 80)));
  EXPECT_TRUE(HeadInsidePicture(face, cv::Size(71, 77)));
  EXPECT_FALSE(HeadInsidePicture(face, cv::Size(80, 76))) << "the chin row";
  EXPECT_FALSE(HeadInsidePicture(face, cv::Size(70, 80))) << "the right side";
  face.right_eye.y = face.left_eye.y = 15;
  EXPECT_FALSE(HeadInsidePicture(face, cv::Size(80, 80))) << "the top of the head cut off";

  const AnnotatedFace frontal = annotated(40);
  ScriptedLocator locator({{true, located(true, {100, 100}, {130, 100})}, {true, located(true, {100, 100}, {130, 100})}});
  HeadFigures figures;
  EyeScene cut = scene_of(frontal);
  cut.head_inside = false;
  MeasureFace(locator, scene_of(frontal), 30, figures);
  MeasureFace(locator, cut, 30, figures);
  EXPECT_EQ(figures.frontal.at(30).found, 2u);
  EXPECT_EQ(figures.frontal_head_inside.at(30).faces, 1u);
  EXPECT_EQ(figures.frontal_head_inside.at(30).found, 1u);
}

// Face-free photographs: a head box counts a false head whether or not eyes
// were placed in it; eyes are counted apart.
TEST(HeadEvaluation, CountsFalseHeadsAndThoseWithEyes) {
  ScriptedLocator locator({{true, located(true, {1, 1}, {2, 1})}, {false, located(true)}, {false, located(false)}});
  FalseHeadFigures figures;
  const cv::Mat picture(8, 8, CV_8UC3, cv::Scalar(0, 0, 0));
  for (int k = 0; k < 3; ++k) MeasureFacefree(locator, picture, figures);
  EXPECT_EQ(figures.pictures, 3u);
  EXPECT_EQ(figures.heads, 2u);
  EXPECT_EQ(figures.eyes, 1u);
  EXPECT_DOUBLE_EQ(figures.per_picture(figures.heads), 2.0 / 3.0);
  EXPECT_EQ(FalseHeadFigures().per_picture(0), 0.0);
}

// A face placed at a fixed eye distance: the eyes are that far apart in the
// scene, and the scene's eye positions fall on the picture's eye marks.
TEST(HeadEvaluation, PlacesFacesAtTheGivenEyeDistance) {
  const AnnotatedFace face = annotated(40);
  cv::Mat picture(80, 80, CV_8UC3, cv::Scalar(0, 0, 0));
  for (const cv::Point2f& eye : {face.right_eye, face.left_eye}) {
    cv::rectangle(picture, cv::Rect(static_cast<int>(eye.x) - 1, static_cast<int>(eye.y) - 1, 3, 3),
                  cv::Scalar(255, 255, 255), cv::FILLED);
  }
  const std::vector<cv::Mat> backgrounds = {cv::Mat(100, 120, CV_8UC3, cv::Scalar(90, 90, 90))};
  for (int d : {20, 30, 50, 100}) {
    EyeScene scene;
    ASSERT_TRUE(MakeEyeSceneAt(picture, face, backgrounds, 3, d, scene));
    EXPECT_EQ(scene.bgr.size(), cv::Size(640, 480));
    EXPECT_NEAR(scene.eye_distance(), d, 1e-9) << d;
    EXPECT_TRUE(scene.head_inside) << d;
    for (const cv::Point2d& eye : {scene.right_eye, scene.left_eye}) {
      const cv::Point at(static_cast<int>(std::lround(eye.x)), static_cast<int>(std::lround(eye.y)));
      EXPECT_GT(scene.bgr.at<cv::Vec3b>(at)[0], 100) << "eye mark at " << d << " px";
    }
  }
  EyeScene scene;
  EXPECT_FALSE(MakeEyeSceneAt(cv::Mat(), face, backgrounds, 3, 30, scene));
}

// Through the built library's exports: the astronaut's head is found, the
// cup of coffee gives no false head, and two copies of the library are two
// engines (a copy searching only very large heads finds none, the other is
// unchanged). The copies go with their objects.
TEST(HeadEvaluation, CopiesOfTheLibraryAreSeparateEngines) {
  const std::string photos = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/";
  const cv::Mat astronaut = cv::imread(photos + "astronaut_640x480.jpg", cv::IMREAD_COLOR);
  const cv::Mat coffee = cv::imread(photos + "coffee.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(astronaut.empty() || coffee.empty());
  std::string error;
  std::unique_ptr<LibraryCopy> copy_a = LibraryCopy::Make(OSPREL_LIBRARY, error);
  std::unique_ptr<LibraryCopy> copy_b = LibraryCopy::Make(OSPREL_LIBRARY, error);
  ASSERT_TRUE(copy_a && copy_b) << error;
  ASSERT_NE(copy_a->path(), copy_b->path());
  const std::string models = std::string(OSPREL_BINARY_DIR) + "/models";
  std::unique_ptr<LibraryEyeLocator> a = LibraryEyeLocator::Open(copy_a->path(), models, error);
  std::unique_ptr<LibraryEyeLocator> b = LibraryEyeLocator::Open(copy_b->path(), models, error);
  ASSERT_TRUE(a && b) << error;
  ASSERT_TRUE(b->set_detection_params(0.9f, 0.99f, 0.001f, 0.999f, 0.001f, 0.999f));

  FalseHeadFigures found_by_a, found_by_b;
  MeasureFacefree(*a, astronaut, found_by_a);
  MeasureFacefree(*b, astronaut, found_by_b);
  MeasureFacefree(*a, coffee, found_by_a);
  EXPECT_EQ(found_by_a.pictures, 2u);
  EXPECT_EQ(found_by_a.heads, 1u) << "the astronaut's head and nothing on the cup";
  EXPECT_EQ(found_by_a.eyes, 1u);
  EXPECT_EQ(found_by_b.heads, 0u) << "heads of 0.9 of the picture height only";

  const std::string path = copy_a->path();
  a.reset();
  copy_a.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(HeadEvaluation, CopyOfAMissingLibraryFails) {
  std::string error;
  EXPECT_EQ(LibraryCopy::Make("/nonexistent/libOsprelKTR.so", error), nullptr);
  EXPECT_NE(error.find("cannot copy"), std::string::npos) << error;
}

}  // namespace
