#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "CascadeFixtures.h"
#include "tools/cascade_trainer/CategoricalTree.h"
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
    const CategoricalStump stump = FindBestStump(p.table, p.positive, weights, AllSamples(12000), pool);
    EXPECT_EQ(stump.split.feature, 23);
    for (int w = 0; w < 8; ++w) EXPECT_EQ(stump.split.subset[w], p.subset[w]) << "word " << w;
    EXPECT_NEAR(stump.left, 1.0 - 2 * flip, 0.03);
    EXPECT_NEAR(stump.right, -(1.0 - 2 * flip), 0.03);
  }
}

// Samples on which no stump but a two-level tree decides the label: positive
// when exactly one of "feature 0's code is below 128" and "feature 1's code
// is below 180" holds, on random codes of six features. Feature 0 alone
// tells 70 % of the labels, feature 1 alone none.
struct Exclusive {
  FeatureTable table;
  std::vector<char> positive;
};

Exclusive ExclusivePattern(std::size_t samples) {
  constexpr std::size_t kFeatures = 6;
  TrainRandom random(78);
  std::vector<std::uint8_t> codes(kFeatures * samples);
  for (std::uint8_t& c : codes) c = static_cast<std::uint8_t>(random.below(256));
  std::vector<char> positive(samples);
  for (std::size_t s = 0; s < samples; ++s) positive[s] = (codes[s] < 128) != (codes[samples + s] < 180);
  return {FeatureTable(kFeatures, samples, codes), positive};
}

std::size_t Misclassified(const CategoricalTree& tree, const Exclusive& e) {
  std::size_t wrong = 0;
  for (std::size_t s = 0; s < e.positive.size(); ++s) wrong += (tree.response(e.table, s) > 0) != e.positive[s];
  return wrong;
}

TEST(CategoricalTree, TwoLevelsFitWhatNoStumpCan) {
  WorkerPool pool(2);
  const std::size_t samples = 20000;
  const Exclusive e = ExclusivePattern(samples);
  const std::vector<double> weights(samples, 1.0 / samples);
  const CategoricalTree stump = FitTree(e.table, e.positive, weights, 1, pool);
  const CategoricalTree tree = FitTree(e.table, e.positive, weights, 2, pool);
  ASSERT_EQ(stump.nodes.size(), 1u);
  ASSERT_EQ(tree.nodes.size(), 3u);
  ASSERT_EQ(tree.leaves.size(), 4u);
  // The root is the stump; each of its sides splits on the other feature.
  EXPECT_EQ(tree.nodes[0].split.feature, 0);
  for (int w = 0; w < 8; ++w) EXPECT_EQ(tree.nodes[0].split.subset[w], stump.nodes[0].split.subset[w]);
  EXPECT_EQ(tree.nodes[0].left, 1);
  EXPECT_EQ(tree.nodes[0].right, 2);
  for (const CategoricalNode& child : {tree.nodes[1], tree.nodes[2]}) EXPECT_EQ(child.split.feature, 1);
  EXPECT_GT(Misclassified(stump, e), samples / 4);
  EXPECT_EQ(Misclassified(tree, e), 0u);
}

// When the root already parts the labels, no side splits further: the tree
// keeps one node, its leaves the two sides' mean responses.
TEST(CategoricalTree, SidesThatNeedNoSplitStayLeaves) {
  WorkerPool pool(2);
  const Planted p = PlantSubset(40, 12000, 23, 0.0);
  const std::vector<double> weights(12000, 1.0 / 12000);
  const CategoricalTree tree = FitTree(p.table, p.positive, weights, 2, pool);
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].left, 0);
  EXPECT_EQ(tree.nodes[0].right, -1);
  EXPECT_EQ(tree.leaves, (std::vector<float>{1.0f, -1.0f}));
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

// Training windows, the positives first.
struct Windows {
  WindowStore samples;
  std::size_t positives;
};

// Synthetic heads, and noise.
Windows HeadsAndNoise() {
  Windows w{SyntheticHeads(16, 600, 5), 600};
  for (std::uint64_t i = 0; i < 900; ++i) w.samples.add(NoisePicture({16, 16}, 0, 255, 1000 + i));
  return w;
}

// Noise windows, positive when at least three of six features of different
// places and sizes have their top-left cell no darker than their centre: a
// label no single feature tells, which takes many weak classifiers.
Windows MajorityOfSix() {
  const rk_cascade_rect cells[] = {{0, 0, 1, 1}, {5, 0, 1, 1}, {10, 0, 2, 2}, {0, 8, 2, 2}, {6, 6, 3, 3}, {10, 10, 2, 2}};
  WindowStore positives(16, 16), negatives(16, 16);
  for (std::uint64_t i = 0; i < 1500; ++i) {
    const cv::Mat window = NoisePicture({16, 16}, 0, 255, 3000 + i);
    cv::Mat sum;
    cv::integral(window, sum, CV_32S);
    int set = 0;
    for (const rk_cascade_rect& f : cells) set += MbLbpCode(sum, {0, 0}, f) >> 7;
    (set >= 3 ? positives : negatives).add(window);
  }
  Windows w{positives, positives.count()};
  w.samples.append(negatives);
  return w;
}

// Stages of stumps and of two-level trees meet their hit rate on their
// positives; appended to a cascade, each window passes the cascade's own
// evaluation exactly when the sum of the trainer's tree responses reaches
// the stage threshold, and the rates the stage reports are what that
// evaluation gives.
TEST(StageTrainer, MeetsItsHitRateAndReportsTheCascadesRates) {
  WorkerPool pool(2);
  const std::vector<rk_cascade_rect> features = AllMbLbpFeatures(16, 16);
  for (const Windows& w : {HeadsAndNoise(), MajorityOfSix()}) {
    const FeatureTable table(features, w.samples, pool);
    for (const int depth : {1, 2}) {
      SCOPED_TRACE(testing::Message() << w.positives << " positives, depth " << depth);
      StageTargets targets;
      targets.hit_rate = 0.99;
      targets.false_alarm = 0.05;
      targets.max_trees = 50;
      targets.depth = depth;
      const TrainedStage stage = TrainStage(table, w.positives, targets, pool);
      EXPECT_GE(stage.hit_rate, 0.99);
      EXPECT_LE(stage.false_alarm, 0.05);
      EXPECT_EQ(stage.nodes() > stage.trees.size(), depth == 2);
      RK_Cascade cascade = EmptyCascade(16, 16);
      AppendStage(cascade, stage, features);
      EXPECT_EQ(cascade.stump_based, depth == 1 ? 1 : 0);
      std::size_t pos_pass = 0, neg_pass = 0;
      for (std::size_t s = 0; s < w.samples.count(); ++s) {
        double sum = 0;
        for (const CategoricalTree& tree : stage.trees) sum += tree.response(table, s);
        cv::Mat integral;
        cv::integral(w.samples.window(s), integral, CV_32S);
        const bool pass = EvaluateCascade(cascade, integral, {0, 0}) == 1;
        EXPECT_EQ(pass, sum >= stage.threshold) << "sample " << s;
        (s < w.positives ? pos_pass : neg_pass) += pass ? 1 : 0;
      }
      EXPECT_DOUBLE_EQ(stage.hit_rate, static_cast<double>(pos_pass) / w.positives);
      EXPECT_DOUBLE_EQ(stage.false_alarm, static_cast<double>(neg_pass) / (w.samples.count() - w.positives));
    }
  }
}

}  // namespace
