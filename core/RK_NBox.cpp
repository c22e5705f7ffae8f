/*
 * Turns a pixel rectangle into corners, centre and size as picture fractions, flipping y so that
 * it grows upwards; rows and cols are divisors and must not be zero.
 */
#include "core/RK_NBox.h"

void RK_NBox::set(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t rows, std::int32_t cols) {
  const float fcols = static_cast<float>(cols);
  const float frows = static_cast<float>(rows);
  const float left = static_cast<float>(x) / fcols;
  const float right = left + static_cast<float>(w) / fcols;
  // With y = 20, h = 40 and rows = 200, top is 0.9 and bottom 0.7.
  const float top = 1.0f - static_cast<float>(y) / frows;
  const float height = static_cast<float>(h) / frows;
  const float bottom = top - height;
  bottom_left = RK_Vector2D(left, bottom);
  bottom_right = RK_Vector2D(right, bottom);
  top_left = RK_Vector2D(left, top);
  top_right = RK_Vector2D(right, top);
  centre = RK_Vector2D(left + 0.5f * static_cast<float>(w) / fcols, top - 0.5f * height);
  size = RK_Vector2D(static_cast<float>(w) / fcols, height);
  valid = true;
}
