/*
 * Reduces lists of errors to single figures, each function giving 0 for an empty list instead of
 * dividing by zero or indexing nothing.
 */
#include "tools/model_pack/Statistics.h"

#include <algorithm>
#include <numeric>

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double QuantileOf(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  // Needs p in 0..1; five values at p = 0.9 give 3.6, so index 3, the fourth smallest.
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double ShareAtMost(const std::vector<double>& v, double limit) {
  if (v.empty()) return 0.0;
  return static_cast<double>(std::count_if(v.begin(), v.end(), [&](double x) { return x <= limit; })) /
         static_cast<double>(v.size());
}
