#pragma once
// XMatrix: a small row-major matrix of doubles, used by the face finder for
// its lighting fit. Copies share one reference-counted block of elements; a
// write through a copy first gives that copy its own block.
//
// The few failures are fatal, as in the rest of the finder's start-up: a
// block that cannot be allocated prints "malloc() failed in allocating
// matrix/XVector data.\n", a product of disagreeing sizes prints "Mismatched
// sizes when multiplying matrices/XVectors.\n" and a zero pivot in the inverse
// prints "Singular matrix!\n", each on the standard error stream, and the
// process ends with status 1. The finder's fixed mask can cause none of them.
// Thread safety: none (the count of a shared block is not atomic in use).

#include <cstdint>
#include <memory>

class XMatrix {
 public:
  // The rows x cols zero matrix (no elements when either is 0 or less).
  XMatrix(std::int32_t rows, std::int32_t cols);
  static XMatrix identity(std::int32_t n);

  std::int32_t rows() const { return m_rows; }
  std::int32_t cols() const { return m_cols; }
  std::int32_t count() const { return m_count; }

  double at(std::int32_t r, std::int32_t c) const { return m_block.get()[r * m_cols + c]; }
  // Writable element; the block is made private to this matrix first.
  double& at(std::int32_t r, std::int32_t c);
  // Whether this matrix shares its block with another.
  bool shared() const { return m_block.use_count() > 1; }

  XMatrix operator*(const XMatrix& other) const;
  // Gauss-Jordan elimination with partial pivoting: in each column the row
  // with the largest absolute value becomes the pivot row.
  XMatrix inverse() const;

 private:
  void make_private();

  std::int32_t m_rows = 0;
  std::int32_t m_cols = 0;
  std::int32_t m_count = 0;
  std::shared_ptr<double> m_block;
};
