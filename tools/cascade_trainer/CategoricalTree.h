#pragma once
// A tree of categorical splits, the weak classifier of a cascade stage, in
// the layout of OpenCV's LBP cascades: node 0 is the root; a branch > 0 is a
// later node of the tree, a branch <= 0 is leaf -branch; a tree of n nodes
// has n + 1 leaves. A stump is the tree of one node (branches 0 and -1).
//
// FitTree grows the weak classifier of one Gentle AdaBoost round down to
// `depth` levels: the root is the best stump on all samples; below a node,
// each side gets the best stump on that side's samples alone, whose leaves
// are the weighted mean responses of its two parts, as long as levels
// remain and the stump parts the side's samples; a side it would not part
// stays a leaf holding the side's weighted mean response. Nodes and leaves
// are numbered depth first, the subset side (left) before the other. It
// depends on nothing but its inputs, as FindBestStump.
// Thread safety: no state.

#include <cstdint>
#include <vector>

#include "tools/cascade_trainer/CategoricalStump.h"
#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/WorkerPool.h"

struct CategoricalNode {
  CategoricalSplit split;
  std::int32_t left = 0;    // branch of a code in the subset
  std::int32_t right = -1;  // branch of any other code
};

struct CategoricalTree {
  std::vector<CategoricalNode> nodes;
  std::vector<float> leaves;

  // The leaf that sample `sample` of `table` reaches.
  float response(const FeatureTable& table, std::size_t sample) const;
};

// `positive`, `weights` as for FindBestStump, over all the table's samples;
// `depth` at least 1.
CategoricalTree FitTree(const FeatureTable& table, const std::vector<char>& positive,
                        const std::vector<double>& weights, int depth, WorkerPool& pool);
