#pragma once
// The library's rounding rule: half away from zero (add 0.5 and truncate when
// the value is not negative, subtract 0.5 and truncate when it is).

inline int rk_round(double value) {
  return value >= 0.0 ? static_cast<int>(value + 0.5) : static_cast<int>(value - 0.5);
}

// Floats are rounded through double: the sum is then exact, whereas a float
// sum would itself round (0.49999997f + 0.5f is 1.0f, and 8388609.0f + 0.5f
// is 8388610.0f).
inline int rk_round(float value) { return rk_round(static_cast<double>(value)); }
