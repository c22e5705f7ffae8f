#include "core/RK_SymEigen.h"

#include <cmath>
#include <cstdio>

#include "core/rk_numeric.h"

bool RK_SymEigen::Compute(const RK_Matrix& a) {
  ok = false;
  if (a.rows() != a.cols()) return false;
  vectors = a;
  values.resize(a.rows());
  RK_Vector off(a.rows());
  Tridiagonalise(off);
  AccumulateTransforms();
  CalcEigens(off);
  ok = true;
  return true;
}

// Householder reduction of the lower triangle of vectors to tridiagonal
// form, last row first: off[i] receives the subdiagonal element (i, i - 1),
// values[i] the scalar h of step i (0 when the step was skipped); the
// Householder vectors stay in the rows, u/h in the columns, for
// AccumulateTransforms.
void RK_SymEigen::Tridiagonalise(RK_Vector& off) {
  float* const* a = vectors.row_table();
  for (std::int32_t i = vectors.rows() - 1; i >= 1; --i) {
    const std::int32_t l = i - 1;
    float* row = a[i];
    float h = 0.0f;
    float scale = 0.0f;
    if (l > 0) {
      for (std::int32_t k = 0; k <= l; ++k) scale += std::fabs(row[k]);
    }
    if (scale == 0.0f) {
      off[i] = row[l];
      values[i] = 0.0f;
      continue;
    }
    for (std::int32_t k = 0; k <= l; ++k) {
      row[k] /= scale;
      h += row[k] * row[k];
    }
    float f = row[l];
    float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
    off[i] = scale * g;
    h -= f * g;
    row[l] = f - g;
    f = 0.0f;
    for (std::int32_t j = 0; j <= l; ++j) {
      a[j][i] = row[j] / h;
      g = 0.0f;
      for (std::int32_t k = 0; k <= j; ++k) g += a[j][k] * row[k];
      for (std::int32_t k = j + 1; k <= l; ++k) g += a[k][j] * row[k];
      off[j] = g / h;
      f += off[j] * row[j];
    }
    const float hh = f / (h + h);
    for (std::int32_t j = 0; j <= l; ++j) {
      f = row[j];
      off[j] = g = off[j] - hh * f;
      for (std::int32_t k = 0; k <= j; ++k) a[j][k] -= (f * off[k] + g * row[k]);
    }
    values[i] = h;
  }
  if (values.length() > 0) {
    values[0] = 0.0f;
    off[0] = 0.0f;
  }
}

// Forms the orthogonal matrix of the reduction in place; values receives
// the diagonal of the tridiagonal form.
void RK_SymEigen::AccumulateTransforms() {
  float* const* a = vectors.row_table();
  for (std::int32_t i = 0; i < vectors.rows(); ++i) {
    if (values[i] != 0.0f) {
      for (std::int32_t j = 0; j < i; ++j) {
        float g = 0.0f;
        for (std::int32_t k = 0; k < i; ++k) g += a[i][k] * a[k][j];
        for (std::int32_t k = 0; k < i; ++k) a[k][j] -= g * a[k][i];
      }
    }
    values[i] = a[i][i];
    a[i][i] = 1.0f;
    for (std::int32_t j = 0; j < i; ++j) a[j][i] = a[i][j] = 0.0f;
  }
}

// QL iteration with implicit shifts on the tridiagonal form (diagonal in
// values, subdiagonal in off), each eigenvalue l at most kMaxSweeps sweeps.
void RK_SymEigen::CalcEigens(RK_Vector& off) {
  const std::int32_t n = values.length();
  for (std::int32_t i = 1; i < n; ++i) off[i - 1] = off[i];
  if (n > 0) off[n - 1] = 0.0f;
  for (std::int32_t l = 0; l < n; ++l) {
    int sweeps = 0;
    std::int32_t m = l;
    do {
      for (m = l; m < n - 1; ++m) {
        const float dd = std::fabs(values[m]) + std::fabs(values[m + 1]);
        if (std::fabs(off[m]) + dd == dd) break;
      }
      if (m != l) {
        if (sweeps++ == kMaxSweeps) {
          std::perror(kManyIterationsMessage);
          break;
        }
        QLSweep(l, m, off);
      }
    } while (m != l);
  }
}

// One implicit QL sweep over the block l .. m, the rotations applied to the
// eigenvector columns as well.
void RK_SymEigen::QLSweep(std::int32_t l, std::int32_t m, RK_Vector& off) {
  RK_Vector& d = values;
  float g = (d[l + 1] - d[l]) / (2.0f * off[l]);
  float r = rk_hypot(g, 1.0f);
  g = d[m] - d[l] + off[l] / (g + rk_with_sign(r, g));
  float s = 1.0f, c = 1.0f, p = 0.0f;
  for (std::int32_t i = m - 1; i >= l; --i) {
    const float f = s * off[i];
    const float b = c * off[i];
    off[i + 1] = r = rk_hypot(f, g);
    if (r == 0.0f) {
      // Underflow: deflate and let the caller search again.
      d[i + 1] -= p;
      off[m] = 0.0f;
      return;
    }
    s = f / r;
    c = g / r;
    g = d[i + 1] - p;
    r = (d[i] - g) * s + 2.0f * c * b;
    p = s * r;
    d[i + 1] = g + p;
    g = c * r - b;
    vectors.rotate_columns(i, i + 1, c, -s);
  }
  d[l] -= p;
  off[l] = g;
  off[m] = 0.0f;
}
