#pragma once
// RK_LinearResize: bilinear shrinking of an 8-bit grey picture, bit-exact
// fixed point. Each output pixel samples the source at
// (d + 0.5) * (source size / output size) - 0.5 along each axis (in double);
// the weights of the two neighbours are rounded to 1/256 (ties to even), the
// horizontal pass keeps 8 fraction bits and the vertical pass rounds its 16
// to the nearest integer (ties up). Positions left of or above the first
// pixel take the first pixel; positions at or past the last take the last.
//
// plan() computes the tables for one pair of sizes; row() then produces
// output rows in increasing order, reading the source rows it needs (it
// keeps the last two horizontal passes). Storage grows to the largest plan
// and is kept, so a warmed-up object does not allocate.
// Thread safety: one object per thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class RK_LinearResize {
 public:
  void plan(int source_cols, int source_rows, int cols, int rows);
  // Grows the storage for outputs of up to cols x rows, so that later plans
  // of such sizes do not allocate.
  void reserve(int cols, int rows);
  // Output row `r` (rows asked for in increasing order after plan()) of the
  // source picture `source`, rows `stride` bytes apart.
  void row(const std::uint8_t* source, std::ptrdiff_t stride, int r, std::uint8_t* out);

 private:
  struct Axis {
    int first = 0;  // outputs before this take the first source pixel
    int end = 0;    // outputs from this on take the last source pixel
    std::vector<int> offset;
    std::vector<std::uint16_t> weight;  // two per output: near and far neighbour
  };
  static void plan_axis(int source, int size, Axis& axis);
  // The horizontal pass of one source row, 8 fraction bits.
  const std::uint16_t* line(const std::uint8_t* source, std::ptrdiff_t stride, int source_row);

  int m_source_cols = 0, m_source_rows = 0, m_cols = 0;
  Axis m_x, m_y;
  std::vector<std::uint16_t> m_lines[2];
  int m_line_row[2] = {-1, -1};
};
