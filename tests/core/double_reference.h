#pragma once
// Independent double-precision linear algebra for cross-checking the
// single-precision decompositions: dense matrices, Gaussian elimination,
// cyclic Jacobi eigen decomposition, random orthogonal matrices and the
// test-matrix families (random, ill-conditioned, graded, Hilbert).
// Deliberately simple textbook algorithms, different from the library's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"

namespace dref {

constexpr double kFloatEps = std::numeric_limits<float>::epsilon();

struct Matrix {
  int rows = 0;
  int cols = 0;
  std::vector<double> a;

  Matrix() = default;
  Matrix(int r, int c) : rows(r), cols(c), a(static_cast<std::size_t>(r) * c, 0.0) {}
  double& operator()(int r, int c) { return a[static_cast<std::size_t>(r) * cols + c]; }
  double operator()(int r, int c) const { return a[static_cast<std::size_t>(r) * cols + c]; }
};

inline Matrix FromFloat(const RK_Matrix& m) {
  Matrix d(m.rows(), m.cols());
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.cols(); ++c) d(r, c) = m[r][c];
  return d;
}

// Rounds to float; the double view of the result is the exact problem the
// library sees.
inline RK_Matrix ToFloat(const Matrix& d) {
  RK_Matrix m(d.rows, d.cols);
  for (int r = 0; r < d.rows; ++r)
    for (int c = 0; c < d.cols; ++c) m[r][c] = static_cast<float>(d(r, c));
  return m;
}

inline std::vector<double> FromFloat(const RK_Vector& v) {
  std::vector<double> d(static_cast<std::size_t>(v.length()));
  for (int i = 0; i < v.length(); ++i) d[static_cast<std::size_t>(i)] = v[i];
  return d;
}

inline Matrix Multiply(const Matrix& x, const Matrix& y) {
  Matrix p(x.rows, y.cols);
  for (int r = 0; r < x.rows; ++r)
    for (int k = 0; k < x.cols; ++k)
      for (int c = 0; c < y.cols; ++c) p(r, c) += x(r, k) * y(k, c);
  return p;
}

inline Matrix Transpose(const Matrix& x) {
  Matrix t(x.cols, x.rows);
  for (int r = 0; r < x.rows; ++r)
    for (int c = 0; c < x.cols; ++c) t(c, r) = x(r, c);
  return t;
}

inline double MaxAbs(const Matrix& x) {
  double m = 0.0;
  for (double v : x.a) m = std::max(m, std::fabs(v));
  return m;
}

inline double MaxAbs(const std::vector<double>& x) {
  double m = 0.0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

inline std::vector<double> Apply(const Matrix& x, const std::vector<double>& v) {
  std::vector<double> out(static_cast<std::size_t>(x.rows), 0.0);
  for (int r = 0; r < x.rows; ++r)
    for (int c = 0; c < x.cols; ++c) out[static_cast<std::size_t>(r)] += x(r, c) * v[static_cast<std::size_t>(c)];
  return out;
}

// Gaussian elimination with partial pivoting on the largest magnitude.
inline std::vector<double> Solve(Matrix a, std::vector<double> b) {
  const int n = a.rows;
  for (int j = 0; j < n; ++j) {
    int p = j;
    for (int i = j + 1; i < n; ++i)
      if (std::fabs(a(i, j)) > std::fabs(a(p, j))) p = i;
    for (int c = 0; c < n; ++c) std::swap(a(j, c), a(p, c));
    std::swap(b[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(p)]);
    for (int i = j + 1; i < n; ++i) {
      const double f = a(i, j) / a(j, j);
      for (int c = j; c < n; ++c) a(i, c) -= f * a(j, c);
      b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(j)];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 0; --i) {
    double s = b[static_cast<std::size_t>(i)];
    for (int c = i + 1; c < n; ++c) s -= a(i, c) * x[static_cast<std::size_t>(c)];
    x[static_cast<std::size_t>(i)] = s / a(i, i);
  }
  return x;
}

// Cyclic Jacobi on a symmetric matrix: eigenvalues (unsorted) and the
// eigenvectors as columns.
inline void JacobiEigen(Matrix a, std::vector<double>& values, Matrix& vectors) {
  const int n = a.rows;
  vectors = Matrix(n, n);
  for (int i = 0; i < n; ++i) vectors(i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += a(p, q) * a(p, q);
    if (off < 1e-300) break;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        if (a(p, q) == 0.0) continue;
        const double theta = (a(q, q) - a(p, p)) / (2.0 * a(p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = a(k, p), akq = a(k, q);
          a(k, p) = c * akp - s * akq;
          a(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a(p, k), aqk = a(q, k);
          a(p, k) = c * apk - s * aqk;
          a(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = vectors(k, p), vkq = vectors(k, q);
          vectors(k, p) = c * vkp - s * vkq;
          vectors(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  values.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = a(i, i);
}

inline std::vector<double> SortedEigenvalues(const Matrix& a) {
  std::vector<double> values;
  Matrix vectors;
  JacobiEigen(a, values, vectors);
  std::sort(values.begin(), values.end());
  return values;
}

// The n singular values of an m by n matrix in increasing order (zeros
// past min(m, n)), from the eigenvalues of the smaller Gram matrix.
inline std::vector<double> SortedSingularValues(const Matrix& a) {
  const Matrix t = Transpose(a);
  const Matrix gram = a.rows >= a.cols ? Multiply(t, a) : Multiply(a, t);
  std::vector<double> values = SortedEigenvalues(gram);
  for (double& v : values) v = std::sqrt(std::max(v, 0.0));
  values.insert(values.begin(), static_cast<std::size_t>(a.cols - gram.rows), 0.0);
  return values;
}

inline double Condition(const Matrix& a) {
  const std::vector<double> s = SortedSingularValues(a);
  return s.back() / s.front();
}

inline Matrix Random(int rows, int cols, std::mt19937& rng) {
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix m(rows, cols);
  for (double& v : m.a) v = uniform(rng);
  return m;
}

inline Matrix RandomOrthogonal(int n, std::mt19937& rng) {
  std::normal_distribution<double> normal;
  Matrix q(n, n);
  for (double& v : q.a) v = normal(rng);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) {
      double dot = 0.0;
      for (int r = 0; r < n; ++r) dot += q(r, j) * q(r, k);
      for (int r = 0; r < n; ++r) q(r, j) -= dot * q(r, k);
    }
    double norm = 0.0;
    for (int r = 0; r < n; ++r) norm += q(r, j) * q(r, j);
    norm = std::sqrt(norm);
    for (int r = 0; r < n; ++r) q(r, j) /= norm;
  }
  return q;
}

// Q1 · diag(s) · Q2ᵀ for an m by n matrix with the given singular values.
inline Matrix WithSingularValues(int rows, int cols, const std::vector<double>& s, std::mt19937& rng) {
  const Matrix left = RandomOrthogonal(rows, rng);
  const Matrix right = RandomOrthogonal(cols, rng);
  Matrix d(rows, cols);
  for (int i = 0; i < std::min(rows, cols); ++i) d(i, i) = s[static_cast<std::size_t>(i)];
  return Multiply(Multiply(left, d), Transpose(right));
}

// k values spread geometrically from sqrt(cond) down to 1 / sqrt(cond), so
// the product (and a square matrix's determinant) stays near 1.
inline std::vector<double> GeometricSpread(int k, double cond) {
  std::vector<double> s(static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) {
    const double t = k == 1 ? 0.5 : static_cast<double>(i) / (k - 1);
    s[static_cast<std::size_t>(i)] = std::sqrt(cond) * std::pow(cond, -t);
  }
  return s;
}

inline Matrix Hilbert(int n) {
  Matrix h(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) h(r, c) = 1.0 / (r + c + 1);
  return h;
}

// Rows of a random matrix scaled from 1e-3 to 1e3.
inline Matrix Graded(int n, std::mt19937& rng) {
  Matrix m = Random(n, n, rng);
  for (int r = 0; r < n; ++r) {
    const double f = std::pow(10.0, n == 1 ? 0.0 : -3.0 + 6.0 * r / (n - 1));
    for (int c = 0; c < n; ++c) m(r, c) *= f;
  }
  return m;
}

inline Matrix Symmetrised(const Matrix& m) {
  Matrix s(m.rows, m.cols);
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) s(r, c) = 0.5 * (m(r, c) + m(c, r));
  return s;
}

// Q · diag(values) · Qᵀ.
inline Matrix SymmetricWithEigenvalues(const std::vector<double>& values, std::mt19937& rng) {
  const int n = static_cast<int>(values.size());
  const Matrix q = RandomOrthogonal(n, rng);
  Matrix d(n, n);
  for (int i = 0; i < n; ++i) d(i, i) = values[static_cast<std::size_t>(i)];
  return Symmetrised(Multiply(Multiply(q, d), Transpose(q)));
}

}  // namespace dref
