#pragma once
// One boosted stage of the cascade: categorical trees (FitTree, stumps at
// depth 1) added by Gentle AdaBoost until the stage, with its threshold set
// so that at least the target share of its positives pass, lets through no
// more than the target share of its negatives (or until the tree cap).
//
// The stage sum of a window is the sum of its trees' float leaves in double,
// in tree order, and the window passes when that sum is not below the float
// threshold: exactly the detector's test. Starting weights give the
// positives and the negatives half the total each; after each tree every
// weight is multiplied by exp(-response x leaf) and all are normalised.
// Thread safety: no state.

#include <cstddef>
#include <vector>

#include "tools/cascade_trainer/CategoricalTree.h"
#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/WorkerPool.h"

struct StageTargets {
  double hit_rate = 0.995;
  double false_alarm = 0.5;
  int max_trees = 100;
  int depth = 1;  // levels of each tree
};

struct TrainedStage {
  std::vector<CategoricalTree> trees;
  float threshold = 0.0f;
  double hit_rate = 0.0;     // share of the positives that pass
  double false_alarm = 0.0;  // share of the negatives that pass

  std::size_t nodes() const;
};

// The table's first `positives` samples are the positives, the rest the
// negatives (at least one of each).
TrainedStage TrainStage(const FeatureTable& table, std::size_t positives, const StageTargets& targets,
                        WorkerPool& pool);

// The largest float threshold that at least `hit_rate` of `sums` reach.
float StageThreshold(std::vector<double> sums, double hit_rate);
