/*
 * Reads and fills polygons in their fixed corner slots, refusing a count the slots cannot hold
 * before touching a corner.
 */
#include "pose/RK_Polygon.h"

#include "core/RK_Record.h"

RK_InStream* RK_PolyVert::read(RK_InStream& in) {
  return in.read_value(vertex) && in.read_value(second) && in.read_value(texture) ? &in : nullptr;
}

bool RK_Polygon::add(const RK_PolyVert& corner) {
  if (count < 0 || count >= kMaxCorners) return false;
  corners[count++] = corner;
  return true;
}

RK_InStream* RK_Polygon::read(RK_InStream& in) {
  std::int32_t n = 0;
  if (!in.read_value(n) || n < 0 || n > kMaxCorners) return nullptr;
  // Set before the corners are read, so a failing corner leaves it standing.
  count = n;
  return rk_read_elements(in, corners, static_cast<std::size_t>(n)) ? &in : nullptr;
}
