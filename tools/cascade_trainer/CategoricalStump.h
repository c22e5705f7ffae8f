#pragma once
// A categorical split on one MB-LBP feature, as the cascade stores a node:
// the 256 codes split by an eight-word subset, a code in the subset going
// left. A stump is a split with a leaf on each side.
//
// FindBestStump is one round of Gentle AdaBoost on the listed samples (the
// other samples' weights taken as zero): for every feature a weighted
// 256-bin histogram of the responses (+1 positive, -1 negative); the subset
// is the codes whose weighted mean response is positive; the leaves are the
// weighted mean responses of the two sides; the feature kept is the one
// whose stump leaves the least weighted squared error (the lowest feature
// index among equals). The features are split into fixed ranges over the
// pool's threads and the ranges' winners compared in range order, so the
// result depends on nothing but the inputs.
// Thread safety: no state.

#include <cstdint>
#include <vector>

#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/WorkerPool.h"

struct CategoricalSplit {
  static constexpr int kWords = RK_Cascade::kLbpSubsetWords;

  int feature = 0;  // index into the feature list the table was made from
  std::uint32_t subset[kWords] = {};

  bool contains(std::uint8_t code) const { return (subset[code >> 5] >> (code & 31)) & 1u; }
};

struct CategoricalStump {
  CategoricalSplit split;
  float left = 0.0f;   // response of a code in the subset
  float right = 0.0f;  // response of any other code
};

// Indices of samples of a feature table, in increasing order.
using SampleList = std::vector<std::uint32_t>;

// Samples 0 .. count-1.
SampleList AllSamples(std::size_t count);

// `positive[s]` says whether sample s is a positive; `weights` are the
// samples' boosting weights; `samples` is not empty.
CategoricalStump FindBestStump(const FeatureTable& table, const std::vector<char>& positive,
                               const std::vector<double>& weights, const SampleList& samples, WorkerPool& pool);
