// A KTR.data whose pose lifter is stored at version 3, without pose shapes
// (the synthetic pack "lifter-v3"): the library loads it, building the
// shapes from the pose models on the lifter's mesh; they agree with an
// independent double-precision projection; and fine detail runs end to end
// on it exactly as on the same file stored at version 4 ("lifter-v4").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseSet.h"
#include "tests/fit/converter_fixtures.h"
#include "tests/host/host_library.h"
#include "tests/host/synthetic_pack_files.h"
#include "tests/pose/independent_pose_shapes.h"

namespace {

// The output set of both packs: the annotations make_face_x keeps, in its
// order, so that it lines up with the pose shapes a lifter builds.
const Layout kFaceX[] = {{"BROW RIDGE", 11}, {"OUTER MOUTH", 11}, {"INNER MOUTH", 11}, {"RIGHT EYE", 7},
                         {"LEFT EYE", 7},    {"NOSE", 24},        {"FACE", 19}};
constexpr std::int32_t kFaceXPoints = 90;

// The pose-set record (the file's fourth) of `pack`, read by the library's
// own reader; what the read printed on the standard output stream.
bool ReadPoseSet(const std::string& pack, RK_PoseSet& set, std::string& printed) {
  const std::vector<unsigned char> ktr = ReadFile(kPacks + pack + "/KTR.data");
  const std::vector<std::size_t> ends = RecordEnds(pack);
  if (ends.size() != 8 || ends.back() != ktr.size()) return false;
  RK_InStream in(ktr.data() + ends[2], ends[3] - ends[2]);
  testing::internal::CaptureStdout();
  const bool read = set.Read(in) == &in && in.remaining() == 0;
  printed = testing::internal::GetCapturedStdout();
  return read;
}

void ExpectWithinHundredthPixel(const RK_Vector& built, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ(static_cast<std::size_t>(built.length()), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(built[static_cast<std::int32_t>(i)], expected[i], 0.01) << what << " value " << i;
  }
}

TEST(OldLifterPack, LoadsAndBuildsTheShapesOfAnIndependentProjection) {
  HostLibrary lib;
  ASSERT_EQ(lib.Initialize((kPacks + "lifter-v3").c_str(), 1), 1)
      << lib.last_error() << " (the build writes " << kPacks << ")";

  RK_PoseSet built;
  std::string printed;
  ASSERT_TRUE(ReadPoseSet("lifter-v3", built, printed));
  EXPECT_EQ(printed.rfind("Building corresponding posit lists:...\n", 0), 0u) << printed;
  const RK_PoseLifter& lifter = built.lifter;
  ASSERT_EQ(lifter.rotations.count(), 5);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\r'), lifter.rotations.count());
  EXPECT_EQ(lifter.ReferenceShape().length(), 2 * kFaceXPoints) << "twice the output set's points";

  const IndependentShapes independent(lifter);
  const std::int32_t frontal = static_cast<std::int32_t>(lifter.NearestRotation(RK_Vector3D(0, 0, 0)));
  const std::vector<double> reference = independent.Shape(frontal, RK_Vector3D(0, 0, 0));
  ExpectWithinHundredthPixel(lifter.ReferenceShape(), reference, "reference");
  ASSERT_EQ(lifter.PoseShapes().count(), lifter.rotations.count());
  for (std::int32_t k = 0; k < lifter.rotations.count(); ++k) {
    const std::vector<double> expected =
        IndependentShapes::Aligned(independent.Shape(k, lifter.rotations[k]), reference);
    ExpectWithinHundredthPixel(lifter.PoseShapes()[k], expected, ("pose " + std::to_string(k)).c_str());
  }

  // The converter's synthetic face (other depths than the mesh's) in the
  // output set's layout finds the pose it is seen in: the output set and the
  // built shapes line up point for point. Its camera looks along +z, the
  // renderer's along -z, so its turns about x and y are the lifter's negated.
  for (std::int32_t k = 0; k < lifter.rotations.count(); ++k) {
    const RK_Vector3D& r = lifter.rotations[k];
    RK_AnnoModel2D seen = converter_fixture::FramePicture(RK_Vector3D(-r.x, -r.y, r.z));
    seen.make_face_x();
    EXPECT_EQ(lifter.PoseIndex(RK_Vector2D(512, 512), seen), static_cast<std::uint32_t>(k));
  }

  // The version-4 pack stores exactly these shapes and reads them as they are.
  RK_PoseSet stored;
  ASSERT_TRUE(ReadPoseSet("lifter-v4", stored, printed));
  EXPECT_EQ(printed, "");
  ASSERT_EQ(stored.lifter.PoseShapes().count(), lifter.PoseShapes().count());
  for (std::int32_t k = 0; k < lifter.PoseShapes().count(); ++k) {
    for (std::int32_t i = 0; i < lifter.ReferenceShape().length(); ++i) {
      EXPECT_EQ(stored.lifter.PoseShapes()[k][i], lifter.PoseShapes()[k][i]) << "pose " << k << " value " << i;
    }
  }
}

// Every answer of the getters after one picture, in one list of numbers
// and one of labels.
struct Answers {
  int outcome = 0;
  std::vector<float> numbers;
  std::vector<std::string> labels;
};

void AppendPair(std::vector<float>& numbers, int result, const float* a, const float* b) {
  numbers.push_back(static_cast<float>(result));
  for (const float* p : {a, b}) numbers.insert(numbers.end(), p, p + 2);
}

Answers Process(HostLibrary& lib, const cv::Mat& picture) {
  Answers answers;
  answers.outcome =
      lib.ProcessImageEx(picture.rows, picture.cols, picture.data, picture.total() * picture.elemSize(), 0, 0);
  if (answers.outcome != 1) return answers;
  float *a = nullptr, *b = nullptr;
  const int face = lib.GetFaceData(&a, &b);
  AppendPair(answers.numbers, face, a, b);
  const int eyes = lib.GetEyes(&a, &b);
  AppendPair(answers.numbers, eyes, a, b);
  const int count = lib.NumOfAnnotations();
  answers.numbers.push_back(static_cast<float>(count));
  for (int i = 0; i < count; ++i) {
    const char* label = lib.AnnotationLabel(static_cast<unsigned>(i));
    answers.labels.push_back(label ? label : "(none)");
    const int points = lib.AnnotationNumOfPoints(static_cast<unsigned>(i));
    answers.numbers.push_back(static_cast<float>(points));
    for (int j = 0; j < points; ++j) {
      float* p = nullptr;
      answers.numbers.push_back(
          static_cast<float>(lib.AnnotationPoint(static_cast<unsigned>(i), static_cast<unsigned>(j), &p)));
      if (p) answers.numbers.insert(answers.numbers.end(), p, p + 2);
    }
  }
  return answers;
}

TEST(OldLifterPack, FineDetailRunsAsOnTheVersionFourFile) {
  const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  HostLibrary old_file, new_file;
  ASSERT_EQ(old_file.Initialize((kPacks + "lifter-v3").c_str(), 1), 1) << old_file.last_error();
  ASSERT_EQ(new_file.Initialize((kPacks + "lifter-v4").c_str(), 1), 1) << new_file.last_error();
  const Answers old_answers = Process(old_file, photo);
  const Answers new_answers = Process(new_file, photo);
  ASSERT_EQ(old_answers.outcome, 1) << old_file.last_error();
  EXPECT_EQ(new_answers.outcome, 1) << new_file.last_error();
  EXPECT_EQ(old_answers.numbers, new_answers.numbers);
  EXPECT_EQ(old_answers.labels, new_answers.labels);

  // Every getter answered: the face box and the eyes (results 1), the
  // output set's annotations with their points (each point's result 1).
  const std::vector<float>& n = old_answers.numbers;
  EXPECT_EQ(n[0], 1.0f) << "face box";
  EXPECT_EQ(n[5], 1.0f) << "eyes";
  ASSERT_EQ(n[10], static_cast<float>(std::size(kFaceX)));
  ASSERT_EQ(old_answers.labels.size(), std::size(kFaceX));
  std::size_t at = 11;
  for (std::size_t a = 0; a < std::size(kFaceX); ++a) {
    EXPECT_EQ(old_answers.labels[a], kFaceX[a].label);
    ASSERT_EQ(n[at], static_cast<float>(kFaceX[a].points)) << kFaceX[a].label;
    for (int j = 0; j < kFaceX[a].points; ++j) EXPECT_EQ(n[at + 1 + 3 * static_cast<std::size_t>(j)], 1.0f);
    at += 1 + 3 * static_cast<std::size_t>(kFaceX[a].points);
  }
  EXPECT_EQ(at, n.size());
}

}  // namespace
