// The booster's pair draw: with sample positions and a locality, the trees'
// pixel pairs are drawn near each other; without, they spread over the
// samples; a pair pool keeps them to its samples; either way the model
// still fits its targets.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tools/model_pack/PdbtBooster.h"

namespace {

constexpr int kSamples = 200;
constexpr std::size_t kRows = 400;

// Samples evenly along a unit line; each row's values random, the target
// the difference of two far-apart samples (so a far pair explains it).
struct LineProblem {
  RowTable inputs{kRows, kSamples};
  RowTable targets{kRows, 1};
  std::vector<RK_Vector2D> positions;

  LineProblem() {
    std::mt19937 rng(7);
    for (int j = 0; j < kSamples; ++j) positions.emplace_back(static_cast<float>(j) / (kSamples - 1), 0.0f);
    for (std::size_t r = 0; r < kRows; ++r) {
      for (int j = 0; j < kSamples; ++j) inputs.row(r)[j] = static_cast<float>(rng() % 256);
      targets.row(r)[0] = inputs.row(r)[10] - inputs.row(r)[150];
    }
  }
};

BoostSettings LineSettings(const LineProblem& p, int trees, float locality) {
  BoostSettings s;
  s.trees = trees;
  s.sample_positions = p.positions;
  s.locality = locality;
  return s;
}

double MeanPairDistance(const RK_PDBT& model, const std::vector<RK_Vector2D>& at) {
  double sum = 0.0;
  int count = 0;
  for (std::int32_t t = 0; t < model.m_tree_coords.count(); ++t) {
    const rk_pair_list& pairs = model.m_tree_coords[t];
    for (std::int32_t j = 0; j < pairs.count(); ++j) {
      sum += std::fabs(at[static_cast<std::size_t>(pairs[j].x)].x - at[static_cast<std::size_t>(pairs[j].y)].x);
      ++count;
    }
  }
  return count > 0 ? sum / count : -1.0;
}

double RootMeanResidual(const RK_PDBT& model, const LineProblem& p) {
  double sum = 0.0;
  RK_Vector input(kSamples), output;
  for (std::size_t r = 0; r < kRows; ++r) {
    for (int j = 0; j < kSamples; ++j) input[j] = p.inputs.row(r)[j];
    model.Predict(output, input);
    const double e = output[0] - p.targets.row(r)[0];
    sum += e * e;
  }
  return std::sqrt(sum / kRows);
}

TEST(PdbtBooster, LocalityDrawsNearPairsAndUniformDrawSpreads) {
  const LineProblem p;
  WorkerPool pool(2);
  struct Case {
    float locality;
    double min_distance, max_distance;
  };
  // Uniform pairs on a unit line lie 1/3 apart on average; a locality of
  // 0.05 keeps them about that close.
  for (const Case c : {Case{0.0f, 0.28, 0.39}, Case{0.05f, 0.02, 0.08}}) {
    BoostSettings s = LineSettings(p, 60, c.locality);
    s.depth = 3;
    const auto model = BoostPdbt(p.inputs, p.targets, s, 3, pool, nullptr);
    ASSERT_TRUE(model) << "locality " << c.locality;
    const double d = MeanPairDistance(*model, p.positions);
    EXPECT_GT(d, c.min_distance) << "locality " << c.locality;
    EXPECT_LT(d, c.max_distance) << "locality " << c.locality;
  }
}

TEST(PdbtBooster, PositionsThatDoNotMatchTheInputsDrawUniformly) {
  const LineProblem p;
  WorkerPool pool(1);
  BoostSettings near = LineSettings(p, 20, 0.05f);
  BoostSettings mismatched = near;
  mismatched.sample_positions.pop_back();
  BoostSettings uniform = near;
  uniform.locality = 0.0f;
  const auto a = BoostPdbt(p.inputs, p.targets, mismatched, 5, pool, nullptr);
  const auto b = BoostPdbt(p.inputs, p.targets, uniform, 5, pool, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(MeanPairDistance(*a, p.positions), MeanPairDistance(*b, p.positions));
  // A negative or NaN locality is refused.
  near.locality = -1.0f;
  EXPECT_FALSE(BoostPdbt(p.inputs, p.targets, near, 5, pool, nullptr));
  near.locality = std::nanf("");
  EXPECT_FALSE(BoostPdbt(p.inputs, p.targets, near, 5, pool, nullptr));
}

TEST(PdbtBooster, PairPoolBoundsThePairsAndMustNameTwoInputs) {
  const LineProblem p;
  WorkerPool pool(2);
  BoostSettings s = LineSettings(p, 30, 0.0f);
  s.pair_pool = {150, 3, 10, 77};
  const auto model = BoostPdbt(p.inputs, p.targets, s, 4, pool, nullptr);
  ASSERT_TRUE(model);
  std::vector<bool> drawn(kSamples, false);
  for (std::int32_t t = 0; t < model->m_tree_coords.count(); ++t) {
    const rk_pair_list& pairs = model->m_tree_coords[t];
    for (std::int32_t j = 0; j < pairs.count(); ++j) {
      for (const std::int32_t sample : {pairs[j].x, pairs[j].y}) drawn[static_cast<std::size_t>(sample)] = true;
    }
  }
  for (int j = 0; j < kSamples; ++j) {
    const bool in_pool = j == 150 || j == 3 || j == 10 || j == 77;
    EXPECT_EQ(drawn[static_cast<std::size_t>(j)], in_pool) << "sample " << j;
  }
  // The pool holds the pair (10, 150) the target is made of.
  double spread = 0.0;
  for (std::size_t r = 0; r < kRows; ++r) spread += std::pow(p.targets.row(r)[0], 2);
  EXPECT_LT(RootMeanResidual(*model, p), 0.5 * std::sqrt(spread / kRows));
  for (const std::vector<std::int32_t>& bad : {std::vector<std::int32_t>{5}, {5, kSamples}, {-1, 5}}) {
    s.pair_pool = bad;
    EXPECT_FALSE(BoostPdbt(p.inputs, p.targets, s, 4, pool, nullptr)) << bad.size() << " " << bad.back();
  }
}

TEST(PdbtBooster, ALocalityBelowEveryDistanceStillEndsAndFits) {
  const LineProblem p;
  WorkerPool pool(2);
  // No pair is ever kept by chance: the draw must give up.
  const BoostSettings s = LineSettings(p, 30, 1e-6f);
  const auto model = BoostPdbt(p.inputs, p.targets, s, 9, pool, nullptr);
  ASSERT_TRUE(model);
  double spread = 0.0;
  for (std::size_t r = 0; r < kRows; ++r) spread += std::pow(p.targets.row(r)[0], 2);
  EXPECT_LT(RootMeanResidual(*model, p), 0.9 * std::sqrt(spread / kRows));
}

}  // namespace
