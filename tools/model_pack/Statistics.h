#pragma once
// Statistics: the summaries the model-pack figures print over per-face
// errors. Thread safety: no state.

#include <vector>

// The mean (0 when empty).
double Mean(const std::vector<double>& values);

// The value at rank floor(p * (n - 1)) in ascending order (0 when empty).
double QuantileOf(std::vector<double> values, double p);

// The share of values at most `limit` (0 when empty).
double ShareAtMost(const std::vector<double>& values, double limit);
