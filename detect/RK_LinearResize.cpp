/*
 * Resamples one picture row by row with integer tables built ahead. plan_axis() splits an axis
 * into a leading run, an interpolated middle and a trailing run; line() applies the column table
 * to one source row, and row() blends two such lines with the row table. Cached lines are keyed by
 * source row number alone, so plan() must run again before rows of another picture are asked for.
 */
#include "detect/RK_LinearResize.h"

#include <algorithm>
#include <cmath>

void RK_LinearResize::plan_axis(int source, int size, Axis& axis) {
  axis.offset.resize(static_cast<std::size_t>(size));
  axis.weight.resize(2 * static_cast<std::size_t>(size));
  axis.first = 0;
  axis.end = size;
  const double step = 1.0 / (static_cast<double>(size) / source);
  for (int d = 0; d < size; ++d) {
    const double at = step * (d + 0.5) - 0.5;
    const double whole = std::floor(at);
    const int index = static_cast<int>(whole);
    // A source one pixel long goes wholly into the leading run, as it has no second neighbour to
    // blend with.
    if (index < 0 || source <= 1) {
      axis.first = std::max(axis.first, d + 1);
    } else if (index >= source - 1) {
      axis.offset[d] = source - 1;
      axis.end = std::min(axis.end, d);
    } else {
      // Shrinking 5 to 2 gives step 2.5 and positions 0.75 and 3.25, so far is 192, then 64. It
      // can round up to 256, leaving near at 0; the pair still sums to 256.
      const auto far = static_cast<std::uint16_t>(std::nearbyint((at - whole) * 256.0));
      axis.offset[d] = index;
      axis.weight[2 * d] = static_cast<std::uint16_t>(256 - far);
      axis.weight[2 * d + 1] = far;
    }
  }
  axis.end = std::max(axis.end, axis.first);
}

void RK_LinearResize::plan(int source_cols, int source_rows, int cols, int rows) {
  m_source_cols = source_cols;
  m_source_rows = source_rows;
  m_cols = cols;
  plan_axis(source_cols, cols, m_x);
  plan_axis(source_rows, rows, m_y);
  for (auto& l : m_lines) l.resize(static_cast<std::size_t>(cols));
  m_line_row[0] = m_line_row[1] = -1;
}

void RK_LinearResize::reserve(int cols, int rows) {
  const auto c = static_cast<std::size_t>(cols), r = static_cast<std::size_t>(rows);
  m_x.offset.reserve(c);
  m_x.weight.reserve(2 * c);
  m_y.offset.reserve(r);
  m_y.weight.reserve(2 * r);
  for (auto& l : m_lines) l.reserve(c);
}

const std::uint16_t* RK_LinearResize::line(const std::uint8_t* source, std::ptrdiff_t stride, int source_row) {
  for (int k = 0; k < 2; ++k) {
    if (m_line_row[k] == source_row) return m_lines[k].data();
  }
  // Replace the line of the lower source row: rows are asked for in order.
  const int k = m_line_row[0] < m_line_row[1] ? 0 : 1;
  m_line_row[k] = source_row;
  std::uint16_t* out = m_lines[k].data();
  const std::uint8_t* in = source + source_row * stride;
  // Edge pixels are scaled by 256 to match the weighted sums, whose maximum, 255 * 256 = 65280,
  // fits 16 bits.
  const std::uint16_t first = static_cast<std::uint16_t>(in[0] << 8);
  const std::uint16_t last = static_cast<std::uint16_t>(in[m_source_cols - 1] << 8);
  int c = 0;
  for (; c < m_x.first; ++c) out[c] = first;
  for (; c < m_x.end; ++c) {
    const std::uint8_t* p = in + m_x.offset[c];
    out[c] = static_cast<std::uint16_t>(m_x.weight[2 * c] * p[0] + m_x.weight[2 * c + 1] * p[1]);
  }
  for (; c < m_cols; ++c) out[c] = last;
  return out;
}

void RK_LinearResize::row(const std::uint8_t* source, std::ptrdiff_t stride, int r, std::uint8_t* out) {
  if (r < m_y.first || r >= m_y.end) {
    const std::uint16_t* edge = line(source, stride, r < m_y.first ? 0 : m_source_rows - 1);
    for (int c = 0; c < m_cols; ++c) out[c] = static_cast<std::uint8_t>((edge[c] + 128u) >> 8);
    return;
  }
  const int top = m_y.offset[r];
  const std::uint16_t* upper = line(source, stride, top);
  // Asked for second so that it cannot overwrite the upper line: with rows in order, the other
  // buffer holds the lower row number and is the one replaced.
  const std::uint16_t* lower = line(source, stride, top + 1);
  const std::uint32_t near = m_y.weight[2 * r], far = m_y.weight[2 * r + 1];
  for (int c = 0; c < m_cols; ++c) {
    // The largest sum, 65280 * 256 + 32768, fits 32 bits and shifts down to 255.
    out[c] = static_cast<std::uint8_t>((upper[c] * near + lower[c] * far + (1u << 15)) >> 16);
  }
}
