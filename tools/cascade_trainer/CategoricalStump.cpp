#include "tools/cascade_trainer/CategoricalStump.h"

#include <algorithm>

namespace {

constexpr std::size_t kFeatureRanges = 64;

struct Candidate {
  CategoricalStump stump;
  double gain = -1.0;  // sum of squared side totals over side weights: larger is a smaller error
};

// The listed samples' weights and signed weights (+ for a positive), in
// list order.
struct ListedWeights {
  std::vector<double> weight, response;
};

ListedWeights ListWeights(const std::vector<char>& positive, const std::vector<double>& weights,
                          const SampleList& samples) {
  ListedWeights w;
  w.weight.reserve(samples.size());
  w.response.reserve(samples.size());
  for (const std::uint32_t s : samples) {
    w.weight.push_back(weights[s]);
    w.response.push_back(positive[s] ? weights[s] : -weights[s]);
  }
  return w;
}

// The stump of one feature from its weighted histogram over the samples.
Candidate FitFeature(const std::uint8_t* codes, const SampleList& samples, const ListedWeights& w, int feature) {
  double weight[256] = {}, response[256] = {};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint8_t code = codes[samples[i]];
    weight[code] += w.weight[i];
    response[code] += w.response[i];
  }
  Candidate c;
  c.stump.split.feature = feature;
  double in_weight = 0, in_response = 0, out_weight = 0, out_response = 0;
  for (int code = 0; code < 256; ++code) {
    if (response[code] > 0) {
      c.stump.split.subset[code >> 5] |= 1u << (code & 31);
      in_weight += weight[code];
      in_response += response[code];
    } else {
      out_weight += weight[code];
      out_response += response[code];
    }
  }
  c.gain = 0;
  if (in_weight > 0) {
    c.stump.left = static_cast<float>(in_response / in_weight);
    c.gain += in_response * in_response / in_weight;
  }
  if (out_weight > 0) {
    c.stump.right = static_cast<float>(out_response / out_weight);
    c.gain += out_response * out_response / out_weight;
  }
  return c;
}

}  // namespace

SampleList AllSamples(std::size_t count) {
  SampleList all(count);
  for (std::size_t s = 0; s < count; ++s) all[s] = static_cast<std::uint32_t>(s);
  return all;
}

CategoricalStump FindBestStump(const FeatureTable& table, const std::vector<char>& positive,
                               const std::vector<double>& weights, const SampleList& samples, WorkerPool& pool) {
  const ListedWeights listed = ListWeights(positive, weights, samples);
  const std::size_t features = table.features();
  const std::size_t per_range = (features + kFeatureRanges - 1) / kFeatureRanges;
  std::vector<Candidate> best(kFeatureRanges);
  pool.run(kFeatureRanges, [&](std::size_t r) {
    for (std::size_t f = r * per_range; f < std::min(features, (r + 1) * per_range); ++f) {
      const Candidate c = FitFeature(table.codes(f), samples, listed, static_cast<int>(f));
      if (c.gain > best[r].gain) best[r] = c;
    }
  });
  Candidate winner;
  for (const Candidate& c : best) {
    if (c.gain > winner.gain) winner = c;
  }
  return winner.stump;
}
