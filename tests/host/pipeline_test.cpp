#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "tests/host/host_library.h"
#include "tests/support/guarded_buffer.h"

namespace {

const std::string kModels = std::string(OSPREL_BINARY_DIR) + "/models";
const std::string kPhotos = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/";

struct Answer {
  int result = -1;
  float box[4] = {};   // bottom-left x, y, top-right x, y
  float eyes[4] = {};  // right x, y, left x, y
};

Answer Process(HostLibrary& lib, const cv::Mat& picture, int im_type, int bottom_up) {
  Answer a;
  a.result = lib.ProcessImageEx(picture.rows, picture.cols, picture.data, picture.total() * picture.elemSize(), im_type,
                                bottom_up);
  float *p = nullptr, *q = nullptr;
  if (a.result == 1 && lib.GetFaceData(&p, &q) == 1) {
    a.box[0] = p[0], a.box[1] = p[1], a.box[2] = q[0], a.box[3] = q[1];
  }
  if (a.result == 1 && lib.GetEyes(&p, &q) == 1) {
    a.eyes[0] = p[0], a.eyes[1] = p[1], a.eyes[2] = q[0], a.eyes[3] = q[1];
  }
  return a;
}

class Pipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(lib.Initialize(kModels.c_str(), 0), 1) << "the build makes " << kModels << "/HS.data";
    bgr = cv::imread(kPhotos + "astronaut_640x480.jpg", cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
  }
  HostLibrary lib;
  cv::Mat bgr;
};

// The astronaut's head: with OpenCV's framed face cascade (built beside the
// model pack) OpenCV's detector gives the rectangle (200, 65, 163, 163) in the
// upright picture, so the caller's box runs from (200, 228) at the bottom left
// to (363, 65) at the top right.
TEST_F(Pipeline, HeadBoxInCallerPixels) {
  HostLibrary framed;
  ASSERT_EQ(framed.Initialize((kModels + "/opencv-framed").c_str(), 0), 1);
  const Answer a = Process(framed, bgr, 0, 0);
  ASSERT_EQ(a.result, 1) << framed.last_error();
  EXPECT_NEAR(a.box[0], 200.0f, 1e-3f);
  EXPECT_NEAR(a.box[1], 228.0f, 1e-3f);
  EXPECT_NEAR(a.box[2], 363.0f, 1e-3f);
  EXPECT_NEAR(a.box[3], 65.0f, 1e-3f);
  EXPECT_LT(a.eyes[0], a.eyes[2]) << "the subject's right eye is on the picture's left";
}

// Two heads in one picture: the astronaut at 0.7 of her size in the top-left
// corner and at full size on the right. OpenCV's detector lists the smaller
// head first; the library analyses the larger, at about the box it gives
// her alone (the composite's equalisation moves it a little). Searched on
// the left half only, the small head is found, so both are there.
TEST_F(Pipeline, TheLargestOfTwoHeadsIsAnalysed) {
  const Answer alone = Process(lib, bgr, 0, 0);
  ASSERT_EQ(alone.result, 1) << lib.last_error();
  cv::Mat two(bgr.rows, 2 * bgr.cols, CV_8UC3, cv::Scalar(120, 120, 120));
  cv::Mat small;
  cv::resize(bgr, small, cv::Size(), 0.7, 0.7, cv::INTER_AREA);
  small.copyTo(two(cv::Rect(0, 0, small.cols, small.rows)));
  bgr.copyTo(two(cv::Rect(bgr.cols, 0, bgr.cols, bgr.rows)));

  const Answer both = Process(lib, two, 0, 0);
  ASSERT_EQ(both.result, 1) << lib.last_error();
  const float width = alone.box[2] - alone.box[0];
  EXPECT_NEAR(both.box[2] - both.box[0], width, 0.1f * width);
  EXPECT_NEAR(both.box[0], alone.box[0] + static_cast<float>(bgr.cols), 0.1f * width);
  EXPECT_NEAR(both.eyes[0], alone.eyes[0] + static_cast<float>(bgr.cols), 0.1f * width);

  ASSERT_EQ(lib.SetDetectionParams(0.2f, 0.99f, 0.001f, 0.999f, 0.001f, 0.49f), 1);
  const Answer left = Process(lib, two, 0, 0);
  ASSERT_EQ(left.result, 1) << lib.last_error();
  EXPECT_NEAR(left.box[2] - left.box[0], 0.7f * width, 0.1f * width);
  EXPECT_LT(left.box[2], static_cast<float>(small.cols));
}

// The same picture in every pixel layout gives the very same answers; grey
// gives the same head box (the detector sees the same grey picture).
TEST_F(Pipeline, EveryLayoutGivesTheSameAnswer) {
  const Answer base = Process(lib, bgr, 0, 0);
  ASSERT_EQ(base.result, 1);
  struct Layout {
    int im_type;
    int conversion;
  };
  for (const Layout& layout : {Layout{1, cv::COLOR_BGR2BGRA}, Layout{3, cv::COLOR_BGR2RGB}, Layout{4, cv::COLOR_BGR2RGBA}}) {
    cv::Mat converted;
    cv::cvtColor(bgr, converted, layout.conversion);
    const Answer a = Process(lib, converted, layout.im_type, 0);
    ASSERT_EQ(a.result, 1) << "im_type " << layout.im_type;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(a.box[k], base.box[k]) << "im_type " << layout.im_type;
      EXPECT_EQ(a.eyes[k], base.eyes[k]) << "im_type " << layout.im_type;
    }
  }
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  const int result = lib.ProcessImage(grey.rows, grey.cols, grey.data, 2, 0);
  float *p = nullptr, *q = nullptr;
  if (result == 1) {
    ASSERT_EQ(lib.GetFaceData(&p, &q), 1);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(p[k], base.box[k]);
  } else {
    EXPECT_NE(lib.last_error(), "Failed to locate a head") << "the grey picture's head is the colour one's";
  }
}

// bottom_up 1: the buffer holds the bottom row first and y counts the
// caller's rows from it. Any other value but 0 takes the buffer top row
// first, as 0 does, but measures y from the picture's bottom edge.
TEST_F(Pipeline, RowOrderMapsToTheCallersRows) {
  const Answer top_first = Process(lib, bgr, 0, 0);
  ASSERT_EQ(top_first.result, 1);
  cv::Mat flipped;
  cv::flip(bgr, flipped, 0);
  struct OrderCase {
    const cv::Mat* buffer;
    int bottom_up;
  };
  for (const OrderCase& c : {OrderCase{&flipped, 1}, OrderCase{&bgr, 2}, OrderCase{&bgr, -1}}) {
    const Answer a = Process(lib, *c.buffer, 0, c.bottom_up);
    ASSERT_EQ(a.result, 1) << "bottom_up " << c.bottom_up;
    for (int k = 0; k < 4; k += 2) {
      EXPECT_FLOAT_EQ(a.box[k], top_first.box[k]);
      EXPECT_NEAR(a.box[k + 1], 480.0f - top_first.box[k + 1], 1e-3f) << "bottom_up " << c.bottom_up;
      EXPECT_FLOAT_EQ(a.eyes[k], top_first.eyes[k]);
      EXPECT_NEAR(a.eyes[k + 1], 480.0f - top_first.eyes[k + 1], 1e-3f);
    }
  }
}

TEST_F(Pipeline, AddressesStayAndValuesFollowTheLastPicture) {
  ASSERT_EQ(Process(lib, bgr, 0, 0).result, 1);
  float *right = nullptr, *left = nullptr, *right2 = nullptr, *left2 = nullptr;
  ASSERT_EQ(lib.GetEyes(&right, &left), 1);
  ASSERT_EQ(lib.GetEyes(&right2, &left2), 1);
  EXPECT_EQ(right, right2);
  EXPECT_EQ(left, left2);
  const float old_x = right[0];
  cv::Mat wider;
  cv::copyMakeBorder(bgr, wider, 0, 0, 100, 0, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
  ASSERT_EQ(Process(lib, wider, 0, 0).result, 1);
  EXPECT_NE(right[0], old_x) << "the same address holds the new picture's eye";
  ASSERT_EQ(lib.GetEyes(&right2, &left2), 1);
  EXPECT_EQ(right, right2);

  EXPECT_EQ(lib.ProcessImage(10, 10, bgr.data, 9, 0), -1);
  EXPECT_EQ(lib.GetEyes(&right2, &left2), 0);
  EXPECT_EQ(lib.last_error(), "PV_GetEyes Error! image not processed or head not found");
}

TEST_F(Pipeline, FaultingStoresAreReportedAndTheLibraryStaysUsable) {
  ASSERT_EQ(Process(lib, bgr, 0, 0).result, 1);
  GuardedBuffer page(sizeof(float*));
  float** unwritable = reinterpret_cast<float**>(page.end());
  float* first = nullptr;
  EXPECT_EQ(lib.GetEyes(&first, unwritable), 0);
  EXPECT_EQ(lib.last_error(), "PV_GetEyes() Caused Exception when copying pointers");
  EXPECT_NE(first, nullptr) << "the first pointer stays stored";
  EXPECT_EQ(lib.GetFaceData(unwritable, &first), 0);
  EXPECT_EQ(lib.last_error(), "PV_GetFaceData() Caused Exception when copying pointers");
  float *p = nullptr, *q = nullptr;
  EXPECT_EQ(lib.GetFaceData(&p, &q), 1);
}

}  // namespace
