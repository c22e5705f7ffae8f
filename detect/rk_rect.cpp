/*
 * Intersects rectangles by taking the larger starts and the smaller ends.
 */
#include "detect/rk_rect.h"

#include <algorithm>

rk_rect rk_intersect(const rk_rect& r, const rk_rect& bounds) {
  const int x0 = std::max(r.x, bounds.x), y0 = std::max(r.y, bounds.y);
  const int x1 = std::min(r.x + r.width, bounds.x + bounds.width);
  const int y1 = std::min(r.y + r.height, bounds.y + bounds.height);
  // Rectangles that merely touch, with x1 == x0, count as empty.
  if (x1 <= x0 || y1 <= y0) return rk_rect();
  return rk_rect{x0, y0, x1 - x0, y1 - y0};
}
