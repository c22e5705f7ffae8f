#include "core/RK_SVD.h"

#include <algorithm>
#include <cmath>

#include "core/rk_numeric.h"

namespace {

// True when x is negligible beside anorm in single precision.
bool Negligible(float x, float anorm) { return std::fabs(x) + anorm == anorm; }

}  // namespace

bool RK_SVD::Decompose(const RK_Matrix& a) {
  u = a;
  const std::int32_t n = u.cols();
  v.resize(n, n);
  w.resize(n);
  RK_Vector super(n);
  const float anorm = Bidiagonalise(super);
  AccumulateRight(super);
  AccumulateLeft();
  Diagonalise(super, anorm);
  Truncate(kDefaultThreshold);
  return true;
}

void RK_SVD::Truncate(float t) {
  threshold = t;
  float largest = 0.0f;
  for (std::int32_t i = 0; i < w.length(); ++i) largest = std::max(largest, w[i]);
  const float limit = t * largest;
  for (std::int32_t i = 0; i < w.length(); ++i) {
    if (w[i] < limit) w[i] = 0.0f;
  }
}

RK_InStream* RK_SVD::read(RK_InStream& in) {
  if (!in.read_value(threshold) || !u.read(in) || !w.read(in) || !v.read(in)) return nullptr;
  return ShapesAgree() ? &in : nullptr;
}

bool RK_SVD::ShapesAgree() const {
  const std::int32_t n = w.length();
  return (u.empty() || u.cols() == n) && v.rows() == n && v.cols() == n;
}

// Householder reduction of u to bidiagonal form: the diagonal goes to w,
// the superdiagonal to super (super[0] = 0). The left Householder vectors
// stay in the columns of u, the right ones in its rows. Returns anorm, the
// largest |w[i]| + |super[i]|.
float RK_SVD::Bidiagonalise(RK_Vector& super) {
  const std::int32_t m = u.rows();
  const std::int32_t n = u.cols();
  float* const* a = u.row_table();
  float g = 0.0f, scale = 0.0f, anorm = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t l = i + 1;
    super[i] = scale * g;
    g = scale = 0.0f;
    if (i < m) {
      for (std::int32_t k = i; k < m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0.0f) {
        float s = 0.0f;
        for (std::int32_t k = i; k < m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        const float f = a[i][i];
        g = -rk_with_sign(std::sqrt(s), f);
        const float h = f * g - s;
        a[i][i] = f - g;
        for (std::int32_t j = l; j < n; ++j) {
          float sum = 0.0f;
          for (std::int32_t k = i; k < m; ++k) sum += a[k][i] * a[k][j];
          const float factor = sum / h;
          for (std::int32_t k = i; k < m; ++k) a[k][j] += factor * a[k][i];
        }
        for (std::int32_t k = i; k < m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = scale = 0.0f;
    if (i < m && i != n - 1) {
      float* row = a[i];
      for (std::int32_t k = l; k < n; ++k) scale += std::fabs(row[k]);
      if (scale != 0.0f) {
        float s = 0.0f;
        for (std::int32_t k = l; k < n; ++k) {
          row[k] /= scale;
          s += row[k] * row[k];
        }
        const float f = row[l];
        g = -rk_with_sign(std::sqrt(s), f);
        const float h = f * g - s;
        row[l] = f - g;
        for (std::int32_t k = l; k < n; ++k) super[k] = row[k] / h;
        for (std::int32_t j = l; j < m; ++j) {
          float* target = a[j];
          float sum = 0.0f;
          for (std::int32_t k = l; k < n; ++k) sum += target[k] * row[k];
          for (std::int32_t k = l; k < n; ++k) target[k] += sum * super[k];
        }
        for (std::int32_t k = l; k < n; ++k) row[k] *= scale;
      }
    }
    anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(super[i]));
  }
  return anorm;
}

// Builds v from the right Householder vectors kept in the rows of u.
void RK_SVD::AccumulateRight(const RK_Vector& super) {
  const std::int32_t n = u.cols();
  float* const* a = u.row_table();
  float* const* vt = v.row_table();
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const std::int32_t l = i + 1;
    if (i < n - 1) {
      const float g = super[l];
      if (g != 0.0f) {
        // Double division avoids a possible underflow.
        for (std::int32_t j = l; j < n; ++j) vt[j][i] = (a[i][j] / a[i][l]) / g;
        for (std::int32_t j = l; j < n; ++j) {
          float s = 0.0f;
          for (std::int32_t k = l; k < n; ++k) s += a[i][k] * vt[k][j];
          for (std::int32_t k = l; k < n; ++k) vt[k][j] += s * vt[k][i];
        }
      }
      for (std::int32_t j = l; j < n; ++j) vt[i][j] = vt[j][i] = 0.0f;
    }
    vt[i][i] = 1.0f;
  }
}

// Turns the left Householder vectors in the columns of u into the left
// singular vectors of the bidiagonal form.
void RK_SVD::AccumulateLeft() {
  const std::int32_t m = u.rows();
  const std::int32_t n = u.cols();
  float* const* a = u.row_table();
  for (std::int32_t i = std::min(m, n) - 1; i >= 0; --i) {
    const std::int32_t l = i + 1;
    float g = w[i];
    for (std::int32_t j = l; j < n; ++j) a[i][j] = 0.0f;
    if (g != 0.0f) {
      g = 1.0f / g;
      for (std::int32_t j = l; j < n; ++j) {
        float s = 0.0f;
        for (std::int32_t k = l; k < m; ++k) s += a[k][i] * a[k][j];
        const float f = (s / a[i][i]) * g;
        for (std::int32_t k = i; k < m; ++k) a[k][j] += f * a[k][i];
      }
      for (std::int32_t j = i; j < m; ++j) a[j][i] *= g;
    } else {
      for (std::int32_t j = i; j < m; ++j) a[j][i] = 0.0f;
    }
    a[i][i] += 1.0f;
  }
}

// Implicit-shift QR on the bidiagonal form, one singular value at a time
// from the last, at most kMaxSweeps sweeps each.
void RK_SVD::Diagonalise(RK_Vector& super, float anorm) {
  for (std::int32_t k = u.cols() - 1; k >= 0; --k) {
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
      // Find the top l of the unreduced block ending at k. super[0] is 0 by
      // construction, so l = 0 always stops the search (also for NaN input).
      std::int32_t l = k;
      bool cancel = false;
      for (; l >= 0; --l) {
        if (l == 0 || Negligible(super[l], anorm)) break;
        if (Negligible(w[l - 1], anorm)) {
          cancel = true;
          break;
        }
      }
      if (cancel) CancelSuper(l, k, super, anorm);
      if (l == k) {
        if (w[k] < 0.0f) MakeNonNegative(k);
        break;
      }
      ChaseBulge(l, k, super);
    }
  }
}

// w[l - 1] is negligible: zero super[l] .. super[k] by rotations against
// row l - 1, applied to u.
void RK_SVD::CancelSuper(std::int32_t l, std::int32_t k, RK_Vector& super, float anorm) {
  const std::int32_t nm = l - 1;
  float c = 0.0f, s = 1.0f;
  for (std::int32_t i = l; i <= k; ++i) {
    const float f = s * super[i];
    super[i] = c * super[i];
    if (Negligible(f, anorm)) break;
    const float g = w[i];
    float h = rk_hypot(f, g);
    w[i] = h;
    h = 1.0f / h;
    c = g * h;
    s = -f * h;
    u.rotate_columns(nm, i, c, s);
  }
}

// One implicit QR sweep over the block l .. k with the shift from the
// trailing 2 by 2 minor, chasing the bulge with Givens rotations applied to
// v (right) and u (left).
void RK_SVD::ChaseBulge(std::int32_t l, std::int32_t k, RK_Vector& super) {
  const std::int32_t nm = k - 1;
  float x = w[l];
  float y = w[nm];
  float z = w[k];
  float g = super[nm];
  float h = super[k];
  float f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0f * h * y);
  g = rk_hypot(f, 1.0f);
  f = ((x - z) * (x + z) + h * ((y / (f + rk_with_sign(g, f))) - h)) / x;
  float c = 1.0f, s = 1.0f;
  for (std::int32_t j = l; j <= nm; ++j) {
    const std::int32_t i = j + 1;
    g = super[i];
    y = w[i];
    h = s * g;
    g = c * g;
    z = rk_hypot(f, h);
    super[j] = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y *= c;
    v.rotate_columns(j, i, c, s);
    z = rk_hypot(f, h);
    w[j] = z;
    if (z != 0.0f) {
      z = 1.0f / z;
      c = f * z;
      s = h * z;
    }
    f = c * g + s * y;
    x = c * y - s * g;
    u.rotate_columns(j, i, c, s);
  }
  super[l] = 0.0f;
  super[k] = f;
  w[k] = x;
}

void RK_SVD::MakeNonNegative(std::int32_t k) {
  w[k] = -w[k];
  for (std::int32_t j = 0; j < v.rows(); ++j) v[j][k] = -v[j][k];
}
