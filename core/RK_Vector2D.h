#pragma once
// RK_Vector2D: a plain pair of floats. The components follow each other
// directly, so &v.x is the address of the two floats x, y (the exported point
// addresses rely on this). Record: two floats. Thread safety: none.

#include "core/RK_Record.h"
#include "core/rk_round.h"

class RK_Vector2D {
 public:
  static constexpr std::size_t kMinRecordBytes = 8;

  RK_Vector2D() = default;
  RK_Vector2D(float x_, float y_) : x(x_), y(y_) {}
  RK_Vector2D(const RK_Vector2D&) = default;
  RK_Vector2D& operator=(const RK_Vector2D&) = default;
  virtual ~RK_Vector2D() = default;

  RK_Vector2D operator+(const RK_Vector2D& o) const { return {x + o.x, y + o.y}; }
  RK_Vector2D operator-(const RK_Vector2D& o) const { return {x - o.x, y - o.y}; }
  RK_Vector2D operator-() const { return {-x, -y}; }
  RK_Vector2D operator*(float f) const { return {x * f, y * f}; }
  RK_Vector2D operator/(float f) const { return {x / f, y / f}; }
  friend RK_Vector2D operator*(float f, const RK_Vector2D& v) { return v * f; }
  // Rounds y by the rounding rule (half away from zero).
  void round_y() { y = static_cast<float>(rk_round(y)); }

  RK_InStream* read(RK_InStream& in) { return in.read_value(x) && in.read_value(y) ? &in : nullptr; }

  float x = 0.0f;
  float y = 0.0f;
};
