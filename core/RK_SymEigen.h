#pragma once
// RK_SymEigen: eigenvalues and eigenvectors of a real symmetric float
// matrix: Householder reduction to tridiagonal form with the
// transformations accumulated, then QL iteration with implicit shifts
// (single precision). It owns its results: values (n eigenvalues, not
// sorted) and vectors (n by n, column j the unit eigenvector of value j).
//
// Each eigenvalue may take 1000 QL sweeps; past that the warning
// "CalcEigens() Warning! : Many iterations required\n" goes to the standard
// error stream as an error report (the message, ": ", the system error
// text, newline) and the next value is taken with the results as they
// stand. Only the lower triangle of the input is read.
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"

class RK_SymEigen {
 public:
  static constexpr const char* kManyIterationsMessage = "CalcEigens() Warning! : Many iterations required\n";
  static constexpr int kMaxSweeps = 1000;

  RK_SymEigen() = default;
  virtual ~RK_SymEigen() = default;

  // Fills values and vectors and sets ok; false (ok false) when a is not
  // square.
  bool Compute(const RK_Matrix& a);

  bool ok = false;
  RK_Matrix vectors;
  RK_Vector values;

 private:
  void Tridiagonalise(RK_Vector& off);
  void AccumulateTransforms();
  void CalcEigens(RK_Vector& off);
  void QLSweep(std::int32_t l, std::int32_t m, RK_Vector& off);
};
