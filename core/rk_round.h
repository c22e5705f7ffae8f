#pragma once
// The library's rounding rule: half away from zero (add 0.5 and truncate when
// the value is not negative, subtract 0.5 and truncate when it is).

inline int rk_round(float value) {
  return value >= 0.0f ? static_cast<int>(value + 0.5f) : static_cast<int>(value - 0.5f);
}

inline int rk_round(double value) {
  return value >= 0.0 ? static_cast<int>(value + 0.5) : static_cast<int>(value - 0.5);
}
