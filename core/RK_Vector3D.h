#pragma once
// RK_Vector3D: three floats back to back (x, y, z); record: three floats.
// Thread safety: none.

#include "core/RK_Record.h"

class RK_Vector3D {
 public:
  static constexpr std::size_t kMinRecordBytes = 12;

  RK_Vector3D() = default;
  RK_Vector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  RK_Vector3D(const RK_Vector3D&) = default;
  RK_Vector3D& operator=(const RK_Vector3D&) = default;
  virtual ~RK_Vector3D() = default;

  RK_Vector3D operator+(const RK_Vector3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
  RK_Vector3D operator-(const RK_Vector3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
  RK_Vector3D operator-() const { return {-x, -y, -z}; }
  RK_Vector3D operator/(float f) const { return {x / f, y / f, z / f}; }

  RK_InStream* read(RK_InStream& in) {
    return in.read_value(x) && in.read_value(y) && in.read_value(z) ? &in : nullptr;
  }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
