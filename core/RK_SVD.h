#pragma once
// RK_SVD: singular value decomposition A = u · diag(w) · vᵀ of an m by n
// float matrix (Golub–Reinsch, single precision), or one read from a data
// file. It owns u (m by n, the left singular vectors as columns), v (n by n,
// the right singular vectors as columns) and w (n singular values, not
// negative once converged, not sorted).
//
// Decompose always succeeds: a value whose QR iteration has not converged
// after 30 sweeps is left as it stands and the next value is taken. It then
// applies Truncate(1e-6), which zeroes the values below threshold × the
// largest value. Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"

class RK_SVD {
 public:
  // threshold float32, then the u, w and v records.
  static constexpr std::size_t kMinRecordBytes =
      4 + 2 * RK_Matrix::kMinRecordBytes + RK_Vector::kMinRecordBytes;
  static constexpr float kDefaultThreshold = 1e-6f;
  static constexpr int kMaxSweeps = 30;

  RK_SVD() = default;
  explicit RK_SVD(const RK_Matrix& a) { Decompose(a); }
  virtual ~RK_SVD() = default;

  // Decomposes a (m by n, m and n free); true in every case.
  bool Decompose(const RK_Matrix& a);
  // Stores t as threshold and sets every singular value smaller than
  // t × the largest one to 0.
  void Truncate(float t);

  // SVD record: threshold (float32), u (matrix record), w (vector record),
  // v (matrix record). Fails at the first short or failed member, and when
  // the shapes do not fit one decomposition (w of n values, u with n
  // columns, v n by n), which later users could not index safely.
  RK_InStream* read(RK_InStream& in);

  RK_Matrix u;
  RK_Matrix v;
  RK_Vector w;
  float threshold = kDefaultThreshold;

 private:
  float Bidiagonalise(RK_Vector& super);
  void AccumulateRight(const RK_Vector& super);
  void AccumulateLeft();
  void Diagonalise(RK_Vector& super, float anorm);
  void ChaseBulge(std::int32_t l, std::int32_t k, RK_Vector& super);
  void CancelSuper(std::int32_t l, std::int32_t k, RK_Vector& super, float anorm);
  void MakeNonNegative(std::int32_t k);
  bool ShapesAgree() const;
};
