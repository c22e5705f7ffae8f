#pragma once
// RowTable: rows of floats of one length in one block, the training side's
// store of sample vectors, targets and residuals (one row per training
// sample). Thread safety: none; distinct rows may be written from distinct
// threads.

#include <cstddef>
#include <vector>

class RowTable {
 public:
  RowTable() = default;
  RowTable(std::size_t rows, int cols) : m_cols(cols), m_values(rows * static_cast<std::size_t>(cols)) {}

  float* row(std::size_t r) { return m_values.data() + r * static_cast<std::size_t>(m_cols); }
  const float* row(std::size_t r) const { return m_values.data() + r * static_cast<std::size_t>(m_cols); }
  std::size_t rows() const { return m_cols > 0 ? m_values.size() / static_cast<std::size_t>(m_cols) : 0; }
  int cols() const { return m_cols; }

 private:
  int m_cols = 0;
  std::vector<float> m_values;
};
