#include "core/RK_Vector.h"

#include <algorithm>

RK_Vector::RK_Vector(std::int32_t length) { resize(length); }

RK_Vector::RK_Vector(const RK_Vector& other) : RK_Array<float>() { *this = other; }

RK_Vector& RK_Vector::operator=(const RK_Vector& other) {
  if (&other == this) return *this;
  const std::int32_t n = other.length();
  RK_Array<float>::resize(0, n - 1);
  const float* src = other.block();
  float* dst = block();
  std::copy(src, src + n, dst);
  return *this;
}

void RK_Vector::resize(std::int32_t length) {
  const std::int32_t n = length > 0 ? length : 0;
  const bool same = n == this->length();
  RK_Array<float>::resize(0, n - 1);
  if (!same) fill(0.0f);
}

void RK_Vector::fill(float value) {
  float* p = block();
  std::fill(p, p + length(), value);
}

RK_Vector RK_Vector::operator+(const RK_Vector& other) const {
  RK_Vector sum(*this);
  return sum += other;
}

RK_Vector RK_Vector::operator-(const RK_Vector& other) const {
  RK_Vector difference(*this);
  return difference -= other;
}

RK_Vector& RK_Vector::operator+=(const RK_Vector& other) {
  const std::int32_t n = common_length(other);
  for (std::int32_t i = 0; i < n; ++i) (*this)[i] += other[i];
  return *this;
}

RK_Vector& RK_Vector::operator-=(const RK_Vector& other) {
  const std::int32_t n = common_length(other);
  for (std::int32_t i = 0; i < n; ++i) (*this)[i] -= other[i];
  return *this;
}

RK_Vector& RK_Vector::operator*=(float factor) {
  for (std::int32_t i = 0; i < length(); ++i) (*this)[i] *= factor;
  return *this;
}

void RK_Vector::multiply_elements(const RK_Vector& other) {
  const std::int32_t n = common_length(other);
  for (std::int32_t i = 0; i < n; ++i) (*this)[i] *= other[i];
}

float RK_Vector::dot(const RK_Vector& other) const {
  const std::int32_t n = common_length(other);
  float sum = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) sum += (*this)[i] * other[i];
  return sum;
}

RK_InStream* RK_Vector::read(RK_InStream& in) {
  RK_InStream* result = RK_Array<float>::read(in);
  RK_Array<float>::resize(0, length() - 1);
  return result;
}

std::int32_t RK_Vector::common_length(const RK_Vector& other) const {
  return std::min(length(), other.length());
}
