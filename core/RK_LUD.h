#pragma once
// RK_LUD: LU decomposition of a square float matrix by Crout's method with
// implicit scaling and partial pivoting, and the solution of A·x = b with
// its factors. It owns its factor matrix and row-exchange table and keeps
// them, and its row-scale scratch, until the next Decompose; factoring
// matrices of one size again allocates nothing.
//
// After a successful Decompose the strict lower triangle of factors() holds
// L (unit diagonal not stored) and the upper triangle with the diagonal
// holds U, both for the row-permuted matrix; index()[i] is the row exchanged
// with row i at step i and sign() is the parity of the exchanges.
//
// Decompose reports its two failures (a row of zeros, a determinant of
// magnitude below 1e-38) on the standard error stream as an error report
// (the message, ": ", the system error text, newline) and returns false; the
// factors are then unusable and Solve refuses them.
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"

class RK_LUD {
 public:
  static constexpr const char* kZeroRowMessage = "RK_LUD::Decompose() Error! : All elements in matrix are zero!\n";
  static constexpr const char* kSmallDeterminantMessage = "RK_LUD::Decompose() Error! Determinant too small!\n";
  // A zero pivot is replaced by this value so the elimination can go on.
  static constexpr float kTinyPivot = 1e-20f;
  // Determinants below this magnitude (compared in double) are refused.
  static constexpr double kMinDeterminant = 1e-38;

  RK_LUD() = default;
  virtual ~RK_LUD() = default;

  // Factors the square matrix a; false (after the error report for the two
  // numerical failures, silently for a non-square matrix) when unusable.
  bool Decompose(const RK_Matrix& a);
  // sign × the product of the diagonal of the factors, in single precision.
  float Determinant() const;
  // Solves A·x = b with the stored factors; x may be b itself, otherwise it
  // is resized to n. False, x untouched, when there are no usable factors
  // or b's length is not n.
  bool Solve(const RK_Vector& b, RK_Vector& x) const;

  const RK_Matrix& factors() const { return m_lu; }
  const RK_Array<int>& index() const { return m_index; }
  std::int32_t sign() const { return m_sign; }
  std::int32_t size() const { return m_lu.rows(); }

 private:
  bool ComputeRowScales(RK_Vector& scale) const;
  void EliminateColumn(std::int32_t j, RK_Vector& scale);
  std::int32_t PivotRow(std::int32_t j, const RK_Vector& scale) const;
  void ForwardSubstitute(RK_Vector& x) const;
  void BackSubstitute(RK_Vector& x) const;

  RK_Matrix m_lu;
  RK_Array<int> m_index;
  RK_Vector m_scale;
  std::int32_t m_sign = 1;
  bool m_usable = false;
};
