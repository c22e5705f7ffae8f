#include <gtest/gtest.h>

#include <set>

#include <opencv2/imgproc.hpp>
#include <tuple>

#include "CascadeFixtures.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/cascade_trainer/MbLbpFeature.h"

namespace {

constexpr int kWindow = 12;

// Two stages: the first passes every window (both leaves 1, threshold 0), so
// the detector visits every even place; the second passes a window exactly
// when bit `bit` of `feature`'s code is set.
RK_Cascade BitCascade(const rk_cascade_rect& feature, int bit) {
  RK_Cascade c = EmptyCascade(kWindow, kWindow);
  TrainedStage always, test;
  always.trees = {CategoricalTree{{CategoricalNode()}, {1.0f, 1.0f}}};
  CategoricalNode node;
  for (int code = 0; code < 256; ++code) {
    if ((code >> bit) & 1) node.split.subset[code >> 5] |= 1u << (code & 31);
  }
  test.trees = {CategoricalTree{{node}, {1.0f, -1.0f}}};
  AppendStage(c, always, {feature});
  AppendStage(c, test, {feature});
  return c;
}

// Every bit of the code of cells of several sizes and places, on pictures
// with few grey levels (so that equal sums, and the >= test, occur often) and
// on full-range noise: the windows OpenCV's detector passes are exactly those
// whose code, as computed here, has the bit set.
TEST(MbLbpFeature, EveryBitOfTheCodeIsTheDetectors) {
  const rk_cascade_rect features[] = {{0, 0, 1, 1}, {3, 2, 2, 3}, {0, 0, 4, 4}, {9, 9, 1, 1}, {1, 4, 3, 2}};
  const cv::Mat pictures[] = {NoisePicture({61, 47}, 0, 2, 11), NoisePicture({61, 47}, 0, 255, 12)};
  for (const cv::Mat& picture : pictures) {
    for (const rk_cascade_rect& f : features) {
      for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(testing::Message() << "feature " << f.x << "," << f.y << " " << f.width << "x" << f.height
                                        << " bit " << bit);
        const RK_Cascade cascade = BitCascade(f, bit);
        RK_CascadeClassifier classifier;
        ASSERT_TRUE(classifier.load(cascade));
        const std::vector<cv::Rect> mine = EmulatedScan(cascade, picture);
        EXPECT_EQ(DetectorScan(classifier, picture), mine);
        EXPECT_GT(mine.size(), 0u);
      }
    }
  }
}

TEST(MbLbpFeature, CodeReadsCellsClockwiseFromTheTopLeft) {
  // A 3x3 grid of single pixels: centre 5; outer cells brighter (bit set) or darker.
  const cv::Mat cells = (cv::Mat_<unsigned char>(3, 3) << 9, 1, 9, 1, 5, 5, 1, 9, 1);
  cv::Mat sum;
  cv::integral(cells, sum, CV_32S);
  // top-left 128 (9), top 64 (1), top-right 32 (9), right 16 (5: equal sets it),
  // bottom-right 8 (1), bottom 4 (9), bottom-left 2 (1), left 1 (1).
  EXPECT_EQ(MbLbpCode(sum, {0, 0}, {0, 0, 1, 1}), 128 + 32 + 16 + 4);
}

TEST(MbLbpFeature, EveryFeatureFitsTheWindowOnce) {
  const std::vector<rk_cascade_rect> all = AllMbLbpFeatures(24, 20);
  std::set<std::tuple<int, int, int, int>> seen;
  for (const rk_cascade_rect& f : all) {
    EXPECT_LE(f.x + 3 * f.width, 24);
    EXPECT_LE(f.y + 3 * f.height, 20);
    seen.insert({f.x, f.y, f.width, f.height});
  }
  EXPECT_EQ(seen.size(), all.size());
  // Widths 1..8 leave 22+19+...+1 = 92 places across; heights 1..6 leave 18+15+...+3 = 63 down.
  EXPECT_EQ(all.size(), 92u * 63u);
}

}  // namespace
