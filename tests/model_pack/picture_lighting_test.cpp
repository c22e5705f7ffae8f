// Relit training pictures: the tone curve must leave a picture alone at
// gamma and contrast 1, bend mid tones the stated way, scale differences
// about mid grey, keep the tone order and stay within 0..255; the copies'
// lightings must stay within their spread and follow the seed alone.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tools/model_pack/PictureLighting.h"

namespace {

// A 1 x 256 three-channel ramp: pixel v holds (v, v, 255 - v).
cv::Mat Ramp() {
  cv::Mat bgr(1, 256, CV_8UC3);
  for (int v = 0; v < 256; ++v) bgr.at<cv::Vec3b>(0, v) = cv::Vec3b(v, v, static_cast<unsigned char>(255 - v));
  return bgr;
}

int At(const cv::Mat& bgr, int v, int channel = 0) { return bgr.at<cv::Vec3b>(0, v)[channel]; }

TEST(PictureLighting, ToneCurveBendsAndScalesAsStated) {
  struct Case {
    Lighting lighting;
    int at_64, at_128, at_192;  // channel 0 where the ramp held 64, 128, 192
  };
  // 255 (v / 255)^g, then 127.5 + c (t - 127.5), rounded.
  const Case cases[] = {
      {{1.0, 1.0}, 64, 128, 192},
      {{2.0, 1.0}, 16, 64, 145},    // darker mid tones
      {{0.5, 1.0}, 128, 181, 221},  // lighter mid tones
      {{1.0, 2.0}, 1, 129, 255},    // differences doubled (0.5 rounds up), clamped at 255
      {{1.0, 0.5}, 96, 128, 160},   // differences halved
  };
  for (const Case& c : cases) {
    cv::Mat bgr = Ramp();
    Relight(bgr, c.lighting);
    SCOPED_TRACE(testing::Message() << "gamma " << c.lighting.gamma << " contrast " << c.lighting.contrast);
    EXPECT_EQ(At(bgr, 64), c.at_64);
    EXPECT_EQ(At(bgr, 128), c.at_128);
    EXPECT_EQ(At(bgr, 192), c.at_192);
    for (int v = 1; v < 256; ++v) {
      ASSERT_LE(At(bgr, v - 1), At(bgr, v)) << v;       // the tone order kept
      ASSERT_EQ(At(bgr, v, 1), At(bgr, v, 0)) << v;      // every channel alike
      ASSERT_EQ(At(bgr, 255 - v, 2), At(bgr, v, 0)) << v;
    }
  }
}

TEST(PictureLighting, CopiesStayWithinTheSpreadAndFollowTheSeed) {
  double low = 1.0, high = 1.0;
  for (std::size_t picture = 0; picture < 200; ++picture) {
    for (int copy = 1; copy <= 2; ++copy) {
      const Lighting l = LightingOfCopy(5, picture, copy, 0.3);
      for (const double factor : {l.gamma, l.contrast}) {
        ASSERT_GE(factor, 1.0 / 1.3 - 1e-12);
        ASSERT_LE(factor, 1.3 + 1e-12);
        low = std::min(low, factor);
        high = std::max(high, factor);
      }
      EXPECT_EQ(l.gamma, LightingOfCopy(5, picture, copy, 0.3).gamma);
      EXPECT_NE(l.gamma, LightingOfCopy(6, picture, copy, 0.3).gamma);
    }
  }
  EXPECT_LT(low, 0.8);
  EXPECT_GT(high, 1.25);
  const Lighting none = LightingOfCopy(5, 3, 1, 0.0);
  EXPECT_EQ(none.gamma, 1.0);
  EXPECT_EQ(none.contrast, 1.0);
}

}  // namespace
