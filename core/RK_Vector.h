#pragma once
// RK_Vector: a float vector, an RK_Array<float> that is always indexed from
// 0 to length() - 1. It owns its elements. Copies are 0-based with the same
// values; a vector read from its record (the Array record of floats) is
// re-based to 0 whatever first index the record carries.
//
// A vector made with a length starts as zeros. resize() follows the array
// rule: the same length keeps the values, another length gives zeros.
// Element-wise operations pair elements by position; where the lengths
// differ, only the common leading part is combined (see each operation).
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Array.h"

class RK_Vector : public RK_Array<float> {
 public:
  RK_Vector() = default;
  explicit RK_Vector(std::int32_t length);
  RK_Vector(const RK_Vector& other);
  RK_Vector(RK_Vector&& other) noexcept = default;
  RK_Vector& operator=(const RK_Vector& other);
  RK_Vector& operator=(RK_Vector&& other) noexcept = default;
  ~RK_Vector() override = default;

  std::int32_t length() const { return static_cast<std::int32_t>(count()); }
  // Makes the vector 0 .. length - 1 (hides the array's first/last form).
  void resize(std::int32_t length);
  void fill(float value);

  // Element-wise sum and difference. The result has this vector's length;
  // entries past the end of `other` are copied from this vector unchanged.
  RK_Vector operator+(const RK_Vector& other) const;
  RK_Vector operator-(const RK_Vector& other) const;
  RK_Vector& operator+=(const RK_Vector& other);
  RK_Vector& operator-=(const RK_Vector& other);
  RK_Vector& operator*=(float factor);
  // In place: element i *= other[i] for i below the shorter of the lengths.
  void multiply_elements(const RK_Vector& other);
  // Sum of products over the shorter of the two lengths.
  float dot(const RK_Vector& other) const;

  // Array record of floats; the vector is 0-based afterwards.
  RK_InStream* read(RK_InStream& in);

 private:
  std::int32_t common_length(const RK_Vector& other) const;
};
