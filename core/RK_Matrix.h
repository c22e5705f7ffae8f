#pragma once
// RK_Matrix: a float matrix, an RK_Array2D<float> whose rows and columns are
// always indexed from 0; element (r, c) is m[r][c], read through the row
// table. It owns its elements. Copies are 0-based with the same values; a
// matrix read from its record (the Array2D record of floats) is re-based to
// 0 whatever bounds the record carries.
//
// A matrix made with a size starts as zeros; resize() follows the array rule
// (the same element count keeps the values in the new shape, another count
// gives zeros). The fixed-size products with RK_Vector2D and RK_Vector3D do
// no bound work: the caller keeps the matrix 2 by 2 or 3 by 3.
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"

class RK_Matrix : public RK_Array2D<float> {
 public:
  RK_Matrix() = default;
  RK_Matrix(std::int32_t rows, std::int32_t cols);
  RK_Matrix(const RK_Matrix& other);
  RK_Matrix& operator=(const RK_Matrix& other);
  ~RK_Matrix() override = default;

  // Makes the matrix rows by cols from 0 (hides the array's bounds form).
  void resize(std::int32_t rows, std::int32_t cols);
  void fill(float value);
  // Square identity of size n.
  static RK_Matrix identity(std::int32_t n);
  // The 3 by 3 rotation for angles (x, y, z) in degrees about x, y and z:
  // rows (cz·cy, sz·cy, −sy), (sy·sx·cz − sz·cx, sy·sx·sz + cz·cx, sx·cy),
  // (sy·cx·cz + sz·sx, sy·cx·sz − sx·cz, cy·cx).
  static RK_Matrix rotation(float x_degrees, float y_degrees, float z_degrees);
  static RK_Matrix rotation(const RK_Vector3D& angles_degrees);
  // The same rotation from angles already in radians.
  static RK_Matrix rotation_radians(double x, double y, double z);

  // Row-by-column product: this matrix's rows by other's columns. An empty
  // matrix when the inner sizes (this cols, other rows) differ.
  RK_Matrix operator*(const RK_Matrix& other) const;
  // The same product into `product`, resized to rows() by other.cols() (no
  // allocation when it already has that many elements). False, product
  // untouched, when the inner sizes differ or product is either factor.
  bool multiply(const RK_Matrix& other, RK_Matrix& product) const;
  // A 2 by 2 matrix times a 2-vector; a 3 by 3 matrix times a 3-vector.
  RK_Vector2D operator*(const RK_Vector2D& p) const;
  RK_Vector3D operator*(const RK_Vector3D& p) const;
  // out = this · x, out resized to rows() (no allocation when it already
  // has that length). False, out untouched, when x's length is not cols()
  // or out is x itself.
  bool multiply(const RK_Vector& x, RK_Vector& out) const;
  RK_Matrix transposed() const;
  // Plane rotation of columns j and i in every row:
  // col j ← c·col j + s·col i, col i ← c·col i − s·col j.
  void rotate_columns(std::int32_t j, std::int32_t i, float c, float s);

  // Array2D record of floats; the matrix is 0-based afterwards.
  RK_InStream* read(RK_InStream& in);

 private:
  void rebase();
};
