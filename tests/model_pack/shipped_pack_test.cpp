// The trained KTR.data the build puts in its model pack: it opens with the
// pack's own head and verify cascades and reads through the engine's layout
// to the last byte, and through the exports it fits the bundled portraits
// close to points marked on them by hand.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/host/host_library.h"
#include "tools/model_pack/KtrAssembly.h"

namespace {

const std::string kModels = std::string(OSPREL_BINARY_DIR) + "/models";
const std::string kPhotos = std::string(OSPREL_TEST_DATA) + "/photos/";

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool StartsAt(const std::vector<unsigned char>& bytes, std::size_t at, const std::vector<unsigned char>& part) {
  return !part.empty() && at + part.size() <= bytes.size() &&
         std::equal(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

void SkipWithoutPack() {
  if (!std::filesystem::exists(kModels + "/KTR.data"))
    GTEST_SKIP() << "this build's model pack has no KTR.data (OSPREL_HEAD_CASCADE=opencv-framed)";
}

TEST(ShippedPack, OpensWithThePacksCascadesAndReadsToTheEnd) {
  SkipWithoutPack();
  const std::vector<unsigned char> ktr = ReadBytes(kModels + "/KTR.data");
  const std::vector<unsigned char> head = ReadBytes(kModels + "/HS.data");
  const std::vector<unsigned char> verify = ReadBytes(kModels + "/verify.cascade");
  // A leading word, then the head cascade HS.data holds, then the verify cascade.
  EXPECT_TRUE(StartsAt(ktr, 4, head)) << "KTR.data was trained on another head cascade than HS.data's";
  EXPECT_TRUE(StartsAt(ktr, 4 + head.size(), verify)) << "KTR.data holds another verify cascade";
  EXPECT_EQ(KtrProblem(ktr), "");
}

struct Point {
  float x, y;
};

float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Marked by hand on the pictures: the centre of each eye's opening and of
// the outer lip contour, in pixels (x right, y down).
struct MarkedPortrait {
  const char* file;
  Point right_eye, left_eye, mouth;
};

const MarkedPortrait kPortraits[] = {
    {"astronaut_640x480.jpg", {252, 127}, {307, 129}, {280, 180}},
    {"grace_hopper.jpg", {222, 190}, {304, 188}, {267, 279}},
};

Point LabelMean(HostLibrary& library, const std::string& label) {
  for (int a = 0; a < library.NumOfAnnotations(); ++a) {
    if (label != library.AnnotationLabel(static_cast<unsigned>(a))) continue;
    Point sum{0, 0};
    const int count = library.AnnotationNumOfPoints(static_cast<unsigned>(a));
    for (int k = 0; k < count; ++k) {
      float* p = nullptr;
      library.AnnotationPoint(static_cast<unsigned>(a), static_cast<unsigned>(k), &p);
      sum = {sum.x + p[0] / static_cast<float>(count), sum.y + p[1] / static_cast<float>(count)};
    }
    return sum;
  }
  ADD_FAILURE() << "no " << label << " annotation";
  return {NAN, NAN};
}

// Within 0.15 of the hand-marked eye distance: a fit that lands on the
// face at all is well inside it; a mirrored, shifted or collapsed shape,
// or one put on the wrong head, is not.
TEST(ShippedPack, FitsTheBundledPortraitsNearTheHandMarkedPoints) {
  SkipWithoutPack();
  HostLibrary library;
  ASSERT_EQ(library.Initialize(kModels.c_str(), 1), 1) << library.last_error();
  for (const MarkedPortrait& portrait : kPortraits) {
    SCOPED_TRACE(portrait.file);
    const cv::Mat bgr = cv::imread(kPhotos + portrait.file, cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    ASSERT_EQ(library.ProcessImage(bgr.rows, bgr.cols, bgr.data, 0, 0), 1) << library.last_error();
    float *right = nullptr, *left = nullptr;
    ASSERT_EQ(library.GetEyes(&right, &left), 1);
    const float allowed = 0.15f * Distance(portrait.right_eye, portrait.left_eye);
    EXPECT_LT(Distance({right[0], right[1]}, portrait.right_eye), allowed);
    EXPECT_LT(Distance({left[0], left[1]}, portrait.left_eye), allowed);
    EXPECT_LT(Distance(LabelMean(library, "OUTER MOUTH"), portrait.mouth), allowed);
    EXPECT_LT(Distance(LabelMean(library, "RIGHT IRIS"), portrait.right_eye), allowed);
    EXPECT_LT(Distance(LabelMean(library, "LEFT IRIS"), portrait.left_eye), allowed);
  }
  // A picture without a face gives no head and no annotations (a negative
  // count: no result to annotate).
  const cv::Mat coffee = cv::imread(kPhotos + "coffee.jpg", cv::IMREAD_COLOR);
  ASSERT_FALSE(coffee.empty());
  EXPECT_NE(library.ProcessImage(coffee.rows, coffee.cols, coffee.data, 0, 0), 1);
  EXPECT_LT(library.NumOfAnnotations(), 1);
}

}  // namespace
