#pragma once
// RK_FlatBox: the bounding box of the points (v[2k], v[2k + 1]) of a flat
// shape vector; a trailing odd value is left out. Without points every side
// is 0. A plain value; it keeps no reference to the vector.
// Thread safety: none needed (a value).

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"

struct RK_FlatBox {
  explicit RK_FlatBox(const RK_Vector& v) {
    const std::int32_t points = v.length() / 2;
    if (points == 0) return;
    min_x = max_x = v[0];
    min_y = max_y = v[1];
    for (std::int32_t k = 1; k < points; ++k) {
      min_x = std::min(min_x, v[2 * k]);
      max_x = std::max(max_x, v[2 * k]);
      min_y = std::min(min_y, v[2 * k + 1]);
      max_y = std::max(max_y, v[2 * k + 1]);
    }
  }
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  float diagonal() const { return std::sqrt(width() * width() + height() * height()); }
  RK_Vector2D centre() const { return RK_Vector2D(0.5f * (min_x + max_x), 0.5f * (min_y + max_y)); }

  float min_x = 0.0f;
  float max_x = 0.0f;
  float min_y = 0.0f;
  float max_y = 0.0f;
};
