#include "core/RK_LUD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool RK_LUD::Decompose(const RK_Matrix& a) {
  m_usable = false;
  if (a.rows() != a.cols()) return false;
  const std::int32_t n = a.rows();
  m_lu = a;
  m_index.resize(0, n - 1);
  m_sign = 1;
  m_scale.resize(n);
  if (!ComputeRowScales(m_scale)) {
    std::perror(kZeroRowMessage);
    return false;
  }
  for (std::int32_t j = 0; j < n; ++j) EliminateColumn(j, m_scale);
  if (std::fabs(static_cast<double>(Determinant())) < kMinDeterminant) {
    std::perror(kSmallDeterminantMessage);
    return false;
  }
  m_usable = true;
  return true;
}

float RK_LUD::Determinant() const {
  float det = static_cast<float>(m_sign);
  for (std::int32_t i = 0; i < m_lu.rows(); ++i) det *= m_lu[i][i];
  return det;
}

bool RK_LUD::Solve(const RK_Vector& b, RK_Vector& x) const {
  if (!m_usable || b.length() != size()) return false;
  if (&x != &b) x = b;
  ForwardSubstitute(x);
  BackSubstitute(x);
  return true;
}

// scale[i] = 1 / the largest magnitude of row i; false for a row of zeros.
bool RK_LUD::ComputeRowScales(RK_Vector& scale) const {
  const std::int32_t n = m_lu.rows();
  for (std::int32_t i = 0; i < n; ++i) {
    const float* row = m_lu[i];
    float largest = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) largest = std::max(largest, std::fabs(row[j]));
    if (largest == 0.0f) return false;
    scale[i] = 1.0f / largest;
  }
  return true;
}

// One column of Crout's method: the U entries above the diagonal, the
// candidates on and below it, the pivot exchange, then the L entries.
void RK_LUD::EliminateColumn(std::int32_t j, RK_Vector& scale) {
  const std::int32_t n = m_lu.rows();
  float* const* a = m_lu.row_table();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t terms = std::min(i, j);
    float sum = a[i][j];
    for (std::int32_t k = 0; k < terms; ++k) sum -= a[i][k] * a[k][j];
    a[i][j] = sum;
  }
  const std::int32_t p = PivotRow(j, scale);
  if (p != j) {
    std::swap_ranges(a[p], a[p] + n, a[j]);
    m_sign = -m_sign;
    scale[p] = scale[j];
  }
  m_index[j] = p;
  if (a[j][j] == 0.0f) a[j][j] = kTinyPivot;
  const float pivot = a[j][j];
  for (std::int32_t i = j + 1; i < n; ++i) a[i][j] /= pivot;
}

// The row i >= j with the largest scale[i]·|a_ij|; the last one on ties.
std::int32_t RK_LUD::PivotRow(std::int32_t j, const RK_Vector& scale) const {
  std::int32_t best_row = j;
  float best = 0.0f;
  for (std::int32_t i = j; i < m_lu.rows(); ++i) {
    const float merit = scale[i] * std::fabs(m_lu[i][j]);
    if (merit >= best) {
      best = merit;
      best_row = i;
    }
  }
  return best_row;
}

// Applies the row exchanges and L; subtraction starts at the first entry
// that was non-zero, so leading zeros of b cost nothing.
void RK_LUD::ForwardSubstitute(RK_Vector& x) const {
  const std::int32_t n = size();
  std::int32_t first_nonzero = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t p = m_index[i];
    float sum = x[p];
    x[p] = x[i];
    if (first_nonzero >= 0) {
      const float* row = m_lu[i];
      for (std::int32_t k = first_nonzero; k < i; ++k) sum -= row[k] * x[k];
    } else if (sum != 0.0f) {
      first_nonzero = i;
    }
    x[i] = sum;
  }
}

void RK_LUD::BackSubstitute(RK_Vector& x) const {
  for (std::int32_t i = size() - 1; i >= 0; --i) {
    const float* row = m_lu[i];
    float sum = x[i];
    for (std::int32_t k = i + 1; k < size(); ++k) sum -= row[k] * x[k];
    x[i] = sum / row[i];
  }
}
