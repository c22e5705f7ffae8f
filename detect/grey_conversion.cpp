/*
 * Works in two separate passes: one writes a vertically flipped grey copy of a picture, the other
 * counts a rectangle's values, turns the counts into a lookup table and rewrites the rectangle
 * through it.
 */
#include "detect/grey_conversion.h"

#include <cmath>

void rk_upright_grey(const RK_Image& picture, RK_Array2D<unsigned char>& grey) {
  const int rows = picture.rows(), cols = picture.cols();
  grey.resize(rows, cols);
  const RK_Colour* source = picture.block();
  for (int r = 0; r < rows; ++r) {
    // With 4 rows, output row 0 reads source row 3; the cast widens the offset before the
    // multiplication.
    const RK_Colour* in = source + static_cast<std::ptrdiff_t>(rows - 1 - r) * cols;
    unsigned char* out = grey[r];
    for (int c = 0; c < cols; ++c) out[c] = rk_grey_value(in[c].c[0], in[c].c[1], in[c].c[2]);
  }
}

void rk_equalise_histogram(unsigned char* top_left, std::ptrdiff_t stride, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return;
  int histogram[256] = {};
  for (int r = 0; r < rows; ++r) {
    const unsigned char* row = top_left + r * stride;
    for (int c = 0; c < cols; ++c) ++histogram[row[c]];
  }
  // The early return guarantees at least one counted pixel, so this scan stops inside the
  // histogram.
  int lowest = 0;
  while (histogram[lowest] == 0) ++lowest;
  const int total = rows * cols;
  unsigned char table[256] = {};
  // A single value would make the divisor below zero.
  if (histogram[lowest] == total) {
    table[lowest] = static_cast<unsigned char>(lowest);
  } else {
    const float scale = 255.0f / static_cast<float>(total - histogram[lowest]);
    // The lowest value is left out of the sum and keeps table entry 0: for pixels 10, 10, 20, 30
    // the scale is 127.5, so 20 becomes 128 and 30 becomes 255.
    int sum = 0;
    for (int v = lowest + 1; v < 256; ++v) {
      sum += histogram[v];
      const float mapped = std::nearbyint(static_cast<float>(sum) * scale);
      table[v] = static_cast<unsigned char>(mapped > 255.0f ? 255.0f : mapped);
    }
  }
  for (int r = 0; r < rows; ++r) {
    unsigned char* row = top_left + r * stride;
    for (int c = 0; c < cols; ++c) row[c] = table[row[c]];
  }
}
