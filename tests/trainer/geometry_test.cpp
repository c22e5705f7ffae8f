#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tools/trainer/FaceData.h"
#include "tools/trainer/FaceGeometry.h"
#include "tools/trainer/GreyPyramid.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/WindowSampler.h"
#include "tools/trainer/WorkerPool.h"

namespace {

void ExpectPoint(cv::Point2d actual, cv::Point2d expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// The eyes 0.23 of the box width either side of its centre (as the face
// records expect), 0.3 of its height below its top.
TEST(FaceGeometry, FrameEyesAreWhereTheFaceRecordsExpectThem) {
  EXPECT_DOUBLE_EQ(kFrameRightEyeX, 5.4);
  EXPECT_DOUBLE_EQ(kFrameLeftEyeX, 14.6);
  EXPECT_DOUBLE_EQ(kFrameEyeY, 6.0);
  // A tilted face: eyes 40 pixels apart, the left one lower.
  const cv::Point2d right(100, 200), left(100 + 40 * std::cos(0.3), 200 + 40 * std::sin(0.3));
  const Affine2 frame = FaceFrameToPicture(right, left, false);
  ExpectPoint(frame({kFrameRightEyeX, kFrameEyeY}), right);
  ExpectPoint(frame({kFrameLeftEyeX, kFrameEyeY}), left);
  EXPECT_NEAR(frame.scale(), 40 / 9.2, 1e-12);
  // Down the frame is down the face: perpendicular to the eye line, away from the brow.
  const cv::Point2d down = frame({kFaceCentre, 16.0}) - frame({kFaceCentre, kFrameEyeY});
  EXPECT_NEAR(down.x * std::cos(0.3) + down.y * std::sin(0.3), 0, 1e-9);
  EXPECT_GT(down.y, 0);
  // Mirrored, the frame's right-eye place shows the subject's left eye.
  const Affine2 mirrored = FaceFrameToPicture(right, left, true);
  ExpectPoint(mirrored({kFrameRightEyeX, kFrameEyeY}), left);
  ExpectPoint(mirrored({kFrameLeftEyeX, kFrameEyeY}), right);
  ExpectPoint(mirrored.after(mirrored.inverse())({3, 4}), {3, 4});
}

TEST(WindowSampler, ReadsTheLevelJustBelowTheScaleAndClampsAtEdges) {
  cv::Mat picture(200, 240, CV_8UC1);
  for (int r = 0; r < picture.rows; ++r)
    for (int c = 0; c < picture.cols; ++c) picture.at<unsigned char>(r, c) = static_cast<unsigned char>((r * 7 + c * 3) % 256);
  const GreyPyramid pyramid(picture);
  ASSERT_EQ(pyramid.level(1).cols, 200);
  ASSERT_EQ(pyramid.level(1).rows, 166);
  float values[20 * 20];
  // Identity: the picture's own pixels; nothing outside.
  Affine2 shift;
  shift.tx = 30;
  shift.ty = 40;
  EXPECT_EQ(SampleWindow(pyramid, shift, 20, 20, values), 0.0);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) ASSERT_EQ(values[r * 20 + c], picture.at<unsigned char>(40 + r, 30 + c));
  // Scale 1.44 exactly: level 2's pixels (the pyramid's blur), positions
  // multiplied by 1.2^2.
  Affine2 zoom = Affine2::similarity_about({0, 0}, 1.44, 0, {1.44 * 5, 1.44 * 6});
  SampleWindow(pyramid, zoom, 20, 20, values);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) ASSERT_NEAR(values[r * 20 + c], pyramid.level(2).at<unsigned char>(6 + r, 5 + c), 1e-3);
  // Half the window left of the picture: those pixels take the edge column.
  shift.tx = -10;
  EXPECT_DOUBLE_EQ(SampleWindow(pyramid, shift, 20, 20, values), 0.5);
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 10; ++c) ASSERT_EQ(values[r * 20 + c], picture.at<unsigned char>(40 + r, 0));
    ASSERT_EQ(values[r * 20 + 15], picture.at<unsigned char>(40 + r, 5));
  }
}

// On real faces, the aligned frame puts dark eyes where the frame expects
// them: averaged over many LFW crops, the frame's eye places are darker than
// the bridge of the nose between them and than the cheeks below them, and
// mirroring changes nothing.
TEST(FaceGeometry, AlignedDataFacesHaveTheirEyesAtTheFrameEyes) {
  const std::string data = OSPREL_SHARED_DATA;
  if (!std::filesystem::exists(data + "/faces5/points.csv")) GTEST_SKIP() << "research data absent: " << data;
  std::vector<AnnotatedFace> faces;
  std::string error;
  ASSERT_TRUE(LoadAnnotatedFaces(data, faces, error)) << error;
  std::vector<const AnnotatedFace*> chosen;
  for (const AnnotatedFace& f : faces) {
    if (f.source == FaceSource::kHelen68 && f.frontal() && chosen.size() < 120) chosen.push_back(&f);
  }
  ASSERT_EQ(chosen.size(), 120u);
  WorkerPool pool(2);
  std::size_t unread = 0;
  const std::vector<TrainingFace> read = ReadTrainingFaces(data, chosen, 48, pool, unread);
  ASSERT_EQ(unread, 0u);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    std::vector<double> mean(40 * 40, 0.0);
    float values[40 * 40];
    // A 40 x 40 view of the frame, two window pixels per frame unit.
    const Affine2 window_to_frame = Affine2::similarity_about({0, 0}, 0.5, 0, {0, 0});
    for (const TrainingFace& f : read) {
      SampleWindow(f.pyramid, FaceFrameToPicture(f.right_eye, f.left_eye, mirrored).after(window_to_frame), 40, 40, values);
      for (int k = 0; k < 40 * 40; ++k) mean[static_cast<std::size_t>(k)] += values[k] / read.size();
    }
    auto at = [&](double u, double v) { return mean[static_cast<std::size_t>(std::lround(2 * v) * 40 + std::lround(2 * u))]; };
    for (double eye_x : {kFrameRightEyeX, kFrameLeftEyeX}) {
      EXPECT_LT(at(eye_x, kFrameEyeY) + 15, at(kFaceCentre, kFrameEyeY));
      EXPECT_LT(at(eye_x, kFrameEyeY) + 15, at(eye_x, kFrameEyeY + 4));
    }
  }
}

// Where the mean of many aligned faces is darkest around each eye: the pupil
// and lashes, in eye distances from the label. The darkness weighs what lies
// within the darkest 40 % of the window's range.
cv::Point2d DarkCentreOffset(const std::vector<TrainingFace>& faces, double eye_x) {
  constexpr int kSide = 25;
  constexpr double kPixelsPerUnit = 8;
  const Affine2 window_to_frame =
      Affine2::similarity_about({kSide / 2, kSide / 2}, 1 / kPixelsPerUnit, 0, {eye_x, kFrameEyeY});
  std::vector<double> mean(kSide * kSide, 0.0);
  float values[kSide * kSide];
  for (const TrainingFace& f : faces) {
    SampleWindow(f.pyramid, FaceFrameToPicture(f.right_eye, f.left_eye, false).after(window_to_frame), kSide, kSide,
                 values);
    for (int k = 0; k < kSide * kSide; ++k) mean[static_cast<std::size_t>(k)] += values[k];
  }
  const auto [lo, hi] = std::minmax_element(mean.begin(), mean.end());
  const double cut = *lo + 0.4 * (*hi - *lo);
  cv::Point2d sum(0, 0);
  double weight = 0;
  for (int k = 0; k < kSide * kSide; ++k) {
    const double w = std::max(0.0, cut - mean[static_cast<std::size_t>(k)]);
    sum += w * cv::Point2d(k % kSide - kSide / 2, k / kSide - kSide / 2);
    weight += w;
  }
  return sum / weight / (kPixelsPerUnit * kFrameEyeDistance);
}

// The two faces5 sources count pixels alike: faces aligned by their labels
// have their pupils at the same place (a one-pixel shift of the AFLW crops'
// labels moves both by about 0.04 eye distances).
TEST(FaceData, LfwAndAflwLabelsPutThePupilsAtTheSamePlace) {
  const std::string data = OSPREL_SHARED_DATA;
  if (!std::filesystem::exists(data + "/faces5/points.csv")) GTEST_SKIP() << "research data absent: " << data;
  std::vector<AnnotatedFace> faces;
  std::string error;
  ASSERT_TRUE(LoadAnnotatedFaces(data, faces, error)) << error;
  WorkerPool pool(2);
  std::vector<cv::Point2d> offsets[2];
  for (FaceSource source : {FaceSource::kLfw, FaceSource::kAflw}) {
    std::vector<const AnnotatedFace*> chosen;
    for (const AnnotatedFace& f : faces) {
      if (f.source == source && f.frontal() && chosen.size() < 800) chosen.push_back(&f);
    }
    ASSERT_EQ(chosen.size(), 800u);
    std::size_t unread = 0;
    const std::vector<TrainingFace> read = ReadTrainingFaces(data, chosen, 48, pool, unread);
    ASSERT_EQ(unread, 0u);
    for (double eye_x : {kFrameRightEyeX, kFrameLeftEyeX}) {
      offsets[source == FaceSource::kAflw].push_back(DarkCentreOffset(read, eye_x));
    }
  }
  // The midpoint of the two eyes: a shifted origin moves both pupils alike.
  const cv::Point2d lfw = (offsets[0][0] + offsets[0][1]) / 2, aflw = (offsets[1][0] + offsets[1][1]) / 2;
  EXPECT_NEAR(aflw.x, lfw.x, 0.015);
  EXPECT_NEAR(aflw.y, lfw.y, 0.015);
}

}  // namespace

namespace {

// The landmark faces of one photograph share a split group, and different
// photographs get different groups: for Helen (PHOTO_N) and for AFW
// (afw_PHOTO_N), whose photographs once all fell into the group "afw".
TEST(FaceData, LandmarkFacesAreGroupedByPhotograph) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "osprel-facedata-groups";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "landmarks68" / "images");
  std::filesystem::create_directories(dir / "landmarks68" / "points");
  const char* const stems[] = {"afw_111_1", "afw_111_2", "afw_222_1", "3001_1", "3001_2", "3002_1"};
  for (const char* stem : stems) {
    std::ofstream(dir / "landmarks68" / "images" / (std::string(stem) + ".jpg")) << "not read";
    std::ofstream pts(dir / "landmarks68" / "points" / (std::string(stem) + ".pts"));
    pts << "version: 1\nn_points: 68\n{\n";
    for (int i = 0; i < 68; ++i) pts << 10 + i << " " << 20 + i << "\n";
    pts << "}\n";
  }
  std::vector<AnnotatedFace> faces;
  std::string error;
  ASSERT_TRUE(LoadAnnotatedFaces(dir.string(), faces, error)) << error;
  ASSERT_EQ(faces.size(), 6u);
  std::map<std::string, std::string> group;
  for (const AnnotatedFace& f : faces) group[std::filesystem::path(f.path).stem().string()] = f.group;
  EXPECT_EQ(group["afw_111_1"], group["afw_111_2"]);
  EXPECT_NE(group["afw_111_1"], group["afw_222_1"]);
  EXPECT_EQ(group["3001_1"], group["3001_2"]);
  EXPECT_NE(group["3001_1"], group["3002_1"]);
  EXPECT_NE(group["afw_111_1"], group["3001_1"]);
  std::filesystem::remove_all(dir);
}

}  // namespace
