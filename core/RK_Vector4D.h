#pragma once
// RK_Vector4D: four floats back to back. Thread safety: none.

class RK_Vector4D {
 public:
  RK_Vector4D() = default;
  RK_Vector4D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  RK_Vector4D(const RK_Vector4D&) = default;
  RK_Vector4D& operator=(const RK_Vector4D&) = default;
  virtual ~RK_Vector4D() = default;

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};
