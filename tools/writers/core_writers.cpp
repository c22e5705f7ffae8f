#include "tools/writers/core_writers.h"

void rk_write(RK_OutStream& out, const RK_String& s) {
  out.write_value(static_cast<std::int32_t>(s.length() + 1));
  out.write(s.text(), static_cast<std::size_t>(s.length()) + 1);
}

void rk_write(RK_OutStream& out, const RK_Vector2D& v) {
  out.write_value(v.x);
  out.write_value(v.y);
}

void rk_write(RK_OutStream& out, const RK_Vector3D& v) {
  out.write_value(v.x);
  out.write_value(v.y);
  out.write_value(v.z);
}

void rk_write(RK_OutStream& out, const rk_coord& c) {
  out.write_value(c.x);
  out.write_value(c.y);
}
