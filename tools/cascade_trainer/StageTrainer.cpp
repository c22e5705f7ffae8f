#include "tools/cascade_trainer/StageTrainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/trainer/Progress.h"

namespace {

std::vector<double> StartingWeights(std::size_t positives, std::size_t samples) {
  std::vector<double> w(samples);
  for (std::size_t s = 0; s < samples; ++s) {
    w[s] = 0.5 / static_cast<double>(s < positives ? positives : samples - positives);
  }
  return w;
}

// Adds the tree's leaves to the sums and reweights the samples.
void ApplyTree(const CategoricalTree& tree, const FeatureTable& table, const std::vector<char>& positive,
               std::vector<double>& sums, std::vector<double>& weights) {
  double total = 0;
  for (std::size_t s = 0; s < sums.size(); ++s) {
    const float leaf = tree.response(table, s);
    sums[s] += leaf;
    weights[s] *= std::exp(positive[s] ? -leaf : leaf);
    total += weights[s];
  }
  for (double& w : weights) w /= total;
}

double ShareReaching(const std::vector<double>& sums, std::size_t first, std::size_t last, float threshold) {
  std::size_t passed = 0;
  for (std::size_t s = first; s < last; ++s) passed += sums[s] >= threshold ? 1 : 0;
  return static_cast<double>(passed) / static_cast<double>(last - first);
}

}  // namespace

std::size_t TrainedStage::nodes() const {
  std::size_t n = 0;
  for (const CategoricalTree& t : trees) n += t.nodes.size();
  return n;
}

float StageThreshold(std::vector<double> sums, double hit_rate) {
  std::sort(sums.begin(), sums.end());
  const double may_miss = std::floor((1.0 - hit_rate) * static_cast<double>(sums.size()));
  const std::size_t k = std::min(static_cast<std::size_t>(std::max(may_miss, 0.0)), sums.size() - 1);
  float t = static_cast<float>(sums[k]);
  if (static_cast<double>(t) > sums[k]) t = std::nextafter(t, -std::numeric_limits<float>::infinity());
  return t;
}

TrainedStage TrainStage(const FeatureTable& table, std::size_t positives, const StageTargets& targets,
                        WorkerPool& pool) {
  const std::size_t samples = table.samples();
  std::vector<char> positive(samples, 0);
  std::fill(positive.begin(), positive.begin() + static_cast<std::ptrdiff_t>(positives), 1);
  std::vector<double> weights = StartingWeights(positives, samples);
  std::vector<double> sums(samples, 0.0);
  TrainedStage stage;
  Progress progress("  trees", static_cast<std::size_t>(targets.max_trees));
  do {
    stage.trees.push_back(FitTree(table, positive, weights, targets.depth, pool));
    ApplyTree(stage.trees.back(), table, positive, sums, weights);
    stage.threshold = StageThreshold(std::vector<double>(sums.begin(), sums.begin() + positives), targets.hit_rate);
    stage.hit_rate = ShareReaching(sums, 0, positives, stage.threshold);
    stage.false_alarm = ShareReaching(sums, positives, samples, stage.threshold);
    progress.advance();
  } while (stage.false_alarm > targets.false_alarm && static_cast<int>(stage.trees.size()) < targets.max_trees);
  char note[112];
  std::snprintf(note, sizeof note, "%zu trees, %zu nodes, hit %.4f, false alarm %.4f", stage.trees.size(),
                stage.nodes(), stage.hit_rate, stage.false_alarm);
  progress.finish(note);
  return stage;
}
