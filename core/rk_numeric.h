#pragma once
// Small single-precision helpers shared by the decompositions.

#include <cmath>

// sqrt(a² + b²) without destructive underflow or overflow: the larger
// magnitude times sqrt(1 + ratio²).
inline float rk_hypot(float a, float b) {
  const float abs_a = std::fabs(a);
  const float abs_b = std::fabs(b);
  if (abs_a > abs_b) {
    const float ratio = abs_b / abs_a;
    return abs_a * std::sqrt(1.0f + ratio * ratio);
  }
  if (abs_b == 0.0f) return 0.0f;
  const float ratio = abs_a / abs_b;
  return abs_b * std::sqrt(1.0f + ratio * ratio);
}

// |a| with the sign of b (b = 0 counts as positive).
inline float rk_with_sign(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }
