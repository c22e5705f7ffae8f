#pragma once
// A categorical stump on one MB-LBP feature, as the cascade stores it: the
// 256 codes split by an eight-word subset; a code in the subset gives the
// left leaf, any other the right leaf.
//
// FindBestStump is one round of Gentle AdaBoost: for every feature a
// weighted 256-bin histogram of the responses (+1 positive, -1 negative);
// the subset is the codes whose weighted mean response is positive; the
// leaves are the weighted mean responses of the two sides; the feature kept
// is the one whose stump leaves the least weighted squared error (the
// lowest feature index among equals). The features are split into fixed
// ranges over the pool's threads and the ranges' winners compared in range
// order, so the result depends on nothing but the inputs.
// Thread safety: no state.

#include <cstdint>
#include <vector>

#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/WorkerPool.h"

struct CategoricalStump {
  static constexpr int kWords = RK_Cascade::kLbpSubsetWords;

  int feature = 0;  // index into the feature list the table was made from
  std::uint32_t subset[kWords] = {};
  float left = 0.0f;   // response of a code in the subset
  float right = 0.0f;  // response of any other code

  bool contains(std::uint8_t code) const { return (subset[code >> 5] >> (code & 31)) & 1u; }
  float response(std::uint8_t code) const { return contains(code) ? left : right; }
};

// `positive[s]` says whether sample s is a positive; `weights` are the
// samples' boosting weights (not all zero).
CategoricalStump FindBestStump(const FeatureTable& table, const std::vector<char>& positive,
                               const std::vector<double>& weights, WorkerPool& pool);
