#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "CascadeFixtures.h"
#include "tools/cascade_trainer/CategoricalStump.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/cascade_trainer/MbLbpFeature.h"
#include "tools/cascade_trainer/StageTrainer.h"
#include "tools/trainer/TrainRandom.h"

namespace {

struct Planted {
  FeatureTable table;
  std::vector<char> positive;
  std::uint32_t subset[8];
};

// Random codes on `features` features; a sample is positive when feature
// `informative`'s code is in a random subset, with `flip` of the labels
// turned over.
Planted PlantSubset(std::size_t features, std::size_t samples, std::size_t informative, double flip) {
  TrainRandom random(77);
  std::uint32_t subset[8] = {};
  for (int code = 0; code < 256; ++code) {
    if (random.chance(0.5)) subset[code >> 5] |= 1u << (code & 31);
  }
  std::vector<std::uint8_t> codes(features * samples);
  for (std::uint8_t& c : codes) c = static_cast<std::uint8_t>(random.below(256));
  std::vector<char> positive(samples);
  for (std::size_t s = 0; s < samples; ++s) {
    const std::uint8_t c = codes[informative * samples + s];
    positive[s] = static_cast<char>(((subset[c >> 5] >> (c & 31)) & 1u) != random.chance(flip));
  }
  Planted p{FeatureTable(features, samples, codes), positive, {}};
  std::copy(subset, subset + 8, p.subset);
  return p;
}

TEST(CategoricalStump, FindsAPlantedSubset) {
  WorkerPool pool(2);
  for (const double flip : {0.0, 0.1}) {
    SCOPED_TRACE(flip);
    const Planted p = PlantSubset(40, 12000, 23, flip);
    const std::vector<double> weights(12000, 1.0 / 12000);
    const CategoricalStump stump = FindBestStump(p.table, p.positive, weights, pool);
    EXPECT_EQ(stump.feature, 23);
    for (int w = 0; w < 8; ++w) EXPECT_EQ(stump.subset[w], p.subset[w]) << "word " << w;
    EXPECT_NEAR(stump.left, 1.0 - 2 * flip, 0.03);
    EXPECT_NEAR(stump.right, -(1.0 - 2 * flip), 0.03);
  }
}

TEST(StageThreshold, LetsThroughAtLeastTheHitRate) {
  struct Case {
    std::vector<double> sums;
    double hit_rate;
    float expected;
  };
  const Case cases[] = {
      {{0.5, -1.0, 2.0, 0.25}, 1.0, -1.0f},
      {{0.5, -1.0, 2.0, 0.25}, 0.75, 0.25f},
      {{0.5, -1.0, 2.0, 0.25}, 0.7, 0.25f},                // one may miss: floor(0.3 * 4) = 1
      {{0.1, 0.2, 0.3}, 0.5, std::nextafter(0.2f, 0.0f)},  // float(0.2) is above 0.2: the float below it
  };
  for (const Case& c : cases) EXPECT_EQ(StageThreshold(c.sums, c.hit_rate), c.expected);
}

// A stage trained on synthetic heads and noise meets its hit rate on its
// positives, and the rates it reports are what the cascade's own evaluation
// of its windows gives.
TEST(StageTrainer, MeetsItsHitRateAndReportsTheCascadesRates) {
  WorkerPool pool(2);
  WindowStore samples = SyntheticHeads(16, 600, 5);
  const std::size_t positives = samples.count();
  for (std::uint64_t i = 0; i < 900; ++i) samples.add(NoisePicture({16, 16}, 0, 255, 1000 + i));
  const std::vector<rk_cascade_rect> features = AllMbLbpFeatures(16, 16);
  const FeatureTable table(features, samples, pool);
  StageTargets targets;
  targets.hit_rate = 0.99;
  targets.false_alarm = 0.05;
  targets.max_stumps = 50;
  const TrainedStage stage = TrainStage(table, positives, targets, pool);
  EXPECT_GE(stage.hit_rate, 0.99);
  EXPECT_LE(stage.false_alarm, 0.05);
  RK_Cascade cascade = EmptyCascade(16, 16);
  AppendStage(cascade, stage, features);
  std::size_t pos_pass = 0, neg_pass = 0;
  for (std::size_t s = 0; s < samples.count(); ++s) {
    cv::Mat sum;
    cv::integral(samples.window(s), sum, CV_32S);
    const bool pass = EvaluateCascade(cascade, sum, {0, 0}) == 1;
    (s < positives ? pos_pass : neg_pass) += pass ? 1 : 0;
  }
  EXPECT_DOUBLE_EQ(stage.hit_rate, static_cast<double>(pos_pass) / positives);
  EXPECT_DOUBLE_EQ(stage.false_alarm, static_cast<double>(neg_pass) / (samples.count() - positives));
}

}  // namespace
