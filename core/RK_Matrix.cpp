/*
 * Keeps a float matrix 0-based on top of the two-dimensional array and supplies its products,
 * transpose and rotations. Copying and reading go through the base class, which may bring in other
 * bounds, so each is followed by a rebase. The two multiply methods fill a caller's object and
 * return false for sizes that do not fit or an output that is also an input.
 */
#include "core/RK_Matrix.h"

#include <algorithm>
#include <cmath>

RK_Matrix::RK_Matrix(std::int32_t rows, std::int32_t cols) { resize(rows, cols); }

RK_Matrix::RK_Matrix(const RK_Matrix& other) : RK_Array2D<float>(other) { rebase(); }

RK_Matrix& RK_Matrix::operator=(const RK_Matrix& other) {
  if (&other != this) {
    RK_Array2D<float>::operator=(other);
    rebase();
  }
  return *this;
}

void RK_Matrix::resize(std::int32_t rows, std::int32_t cols) {
  const std::int32_t r = rows > 0 ? rows : 0;
  const std::int32_t c = cols > 0 ? cols : 0;
  // Taken before the base resize, while count() still gives the old size. Going from 2 by 6 to 3
  // by 4 keeps the 12 values; 2 by 2 to 3 by 3 clears them. The 64-bit product cannot wrap into a
  // false match.
  const bool same_count = static_cast<std::int64_t>(r) * c == static_cast<std::int64_t>(count());
  RK_Array2D<float>::resize(0, r - 1, 0, c - 1);
  if (!same_count) fill(0.0f);
}

void RK_Matrix::fill(float value) {
  float* p = block();
  std::fill(p, p + count(), value);
}

RK_Matrix RK_Matrix::identity(std::int32_t n) {
  RK_Matrix m(n, n);
  for (std::int32_t i = 0; i < n; ++i) m[i][i] = 1.0f;
  return m;
}

RK_Matrix RK_Matrix::rotation(float x_degrees, float y_degrees, float z_degrees) {
  const double to_radians = 3.14159265358979323846 / 180.0;
  return rotation_radians(x_degrees * to_radians, y_degrees * to_radians, z_degrees * to_radians);
}

RK_Matrix RK_Matrix::rotation_radians(double x, double y, double z) {
  // Sines and cosines are computed in double, then rounded; the products below are in float. With
  // x = y = 0 and z = 90 degrees, the column (1, 0, 0) maps to about (0, -1, 0).
  const float cx = static_cast<float>(std::cos(x)), sx = static_cast<float>(std::sin(x));
  const float cy = static_cast<float>(std::cos(y)), sy = static_cast<float>(std::sin(y));
  const float cz = static_cast<float>(std::cos(z)), sz = static_cast<float>(std::sin(z));
  RK_Matrix m(3, 3);
  float* r0 = m[0];
  float* r1 = m[1];
  float* r2 = m[2];
  r0[0] = cz * cy;
  r0[1] = sz * cy;
  r0[2] = -sy;
  r1[0] = sy * sx * cz - sz * cx;
  r1[1] = sy * sx * sz + cz * cx;
  r1[2] = sx * cy;
  r2[0] = sy * cx * cz + sz * sx;
  r2[1] = sy * cx * sz - sx * cz;
  r2[2] = cy * cx;
  return m;
}

RK_Matrix RK_Matrix::rotation(const RK_Vector3D& angles_degrees) {
  return rotation(angles_degrees.x, angles_degrees.y, angles_degrees.z);
}

RK_Matrix RK_Matrix::operator*(const RK_Matrix& other) const {
  RK_Matrix product;
  multiply(other, product);
  return product;
}

bool RK_Matrix::multiply(const RK_Matrix& other, RK_Matrix& product) const {
  // An aliased product is refused because the resize and fill below would destroy a factor before
  // it is read.
  if (cols() != other.rows() || &product == this || &product == &other) return false;
  product.resize(rows(), other.cols());
  // Needed because a resize to the same element count keeps the old values, and the loop adds onto
  // them.
  product.fill(0.0f);
  const std::int32_t inner = cols();
  const std::int32_t out_cols = other.cols();
  // Row r of the product gathers other's rows weighted by row r of this
  // matrix; each element still sums its terms in the order k = 0, 1, ...
  for (std::int32_t r = 0; r < rows(); ++r) {
    const float* a = (*this)[r];
    float* out = product[r];
    for (std::int32_t k = 0; k < inner; ++k) {
      const float weight = a[k];
      const float* b = other[k];
      for (std::int32_t c = 0; c < out_cols; ++c) out[c] += weight * b[c];
    }
  }
  return true;
}

RK_Vector2D RK_Matrix::operator*(const RK_Vector2D& p) const {
  const float* r0 = (*this)[0];
  const float* r1 = (*this)[1];
  return {r0[0] * p.x + r0[1] * p.y, r1[0] * p.x + r1[1] * p.y};
}

RK_Vector3D RK_Matrix::operator*(const RK_Vector3D& p) const {
  const float* r0 = (*this)[0];
  const float* r1 = (*this)[1];
  const float* r2 = (*this)[2];
  return {r0[0] * p.x + r0[1] * p.y + r0[2] * p.z, r1[0] * p.x + r1[1] * p.y + r1[2] * p.z,
          r2[0] * p.x + r2[1] * p.y + r2[2] * p.z};
}

bool RK_Matrix::multiply(const RK_Vector& x, RK_Vector& out) const {
  if (x.length() != cols() || &x == &out) return false;
  out.resize(rows());
  for (std::int32_t r = 0; r < rows(); ++r) {
    const float* a = (*this)[r];
    float sum = 0.0f;
    for (std::int32_t c = 0; c < cols(); ++c) sum += a[c] * x[c];
    out[r] = sum;
  }
  return true;
}

RK_Matrix RK_Matrix::transposed() const {
  RK_Matrix t(cols(), rows());
  for (std::int32_t r = 0; r < rows(); ++r) {
    const float* a = (*this)[r];
    for (std::int32_t c = 0; c < cols(); ++c) t[c][r] = a[c];
  }
  return t;
}

void RK_Matrix::rotate_columns(std::int32_t j, std::int32_t i, float c, float s) {
  for (std::int32_t r = 0; r < rows(); ++r) {
    float* row = (*this)[r];
    // Both old values are saved first, since each new one needs both; c = 0, s = 1 turns (y, z)
    // into (z, -y).
    const float y = row[j];
    const float z = row[i];
    row[j] = y * c + z * s;
    row[i] = z * c - y * s;
  }
}

RK_InStream* RK_Matrix::read(RK_InStream& in) {
  RK_InStream* result = RK_Array2D<float>::read(in);
  // Runs after a failed read too, so indexing starts at 0 whatever the result.
  rebase();
  return result;
}

// The element count does not change, so the values stay and only the bounds move.
void RK_Matrix::rebase() { RK_Array2D<float>::resize(0, rows() - 1, 0, cols() - 1); }
