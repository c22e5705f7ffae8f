#pragma once
// The rule that places a 2-D point in one of a list of triangles, shared by
// the pose lifter's barycentric tables (mesh vertices among landmark
// triangles) and its landmark lifting (texture positions among polygon
// triangles). Single precision, as the tables are stored.
//
// For triangle (P0, P1, P2) and point Q, with cross(a, b, c) twice the
// signed area of (a, b, c):
//   L  = −cross(P0, P1, P2) + 1.1920928955078125e-7
//   s0 = −cross(Q, P1, P2), s1 = −cross(P0, Q, P2), s2 = −cross(P0, P1, Q)
// Q is inside when s0, s1 and s2 all lie in [0, L]; the first such triangle
// wins, with weights s / L. Without one, the triangle whose weights s / L
// (s itself when L is 0) have the smallest Euclidean length wins, the first
// on ties. Triangles are clockwise in a y-up frame for L to be positive.
// Free functions; nothing is kept. Thread safety: none needed.

#include <cmath>
#include <cstdint>

#include "core/RK_Vector2D.h"

struct rk_barycentric_hit {
  float weight[3] = {0.0f, 0.0f, 0.0f};
  std::int32_t triangle = -1;  // -1: no triangle was offered
};

inline float rk_cross(const RK_Vector2D& a, const RK_Vector2D& b, const RK_Vector2D& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// `corners(t, P)` fills P[0..2] with triangle t's corners and returns false
// for a triangle that cannot be used (it is passed over).
template <class Corners>
rk_barycentric_hit rk_locate(const RK_Vector2D& q, std::int32_t count, Corners corners) {
  constexpr float kEpsilon = 1.1920928955078125e-7f;
  rk_barycentric_hit best;
  float best_length = 0.0f;
  RK_Vector2D p[3];
  for (std::int32_t t = 0; t < count; ++t) {
    if (!corners(t, p)) continue;
    const float l = -rk_cross(p[0], p[1], p[2]) + kEpsilon;
    const float s[3] = {-rk_cross(q, p[1], p[2]), -rk_cross(p[0], q, p[2]), -rk_cross(p[0], p[1], q)};
    const bool inside = s[0] >= 0.0f && s[0] <= l && s[1] >= 0.0f && s[1] <= l && s[2] >= 0.0f && s[2] <= l;
    const float d = std::fabs(l) > 0.0f ? l : 1.0f;
    const float w[3] = {s[0] / d, s[1] / d, s[2] / d};
    const float length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (inside || best.triangle < 0 || length < best_length) {
      best = rk_barycentric_hit{{w[0], w[1], w[2]}, t};
      best_length = length;
    }
    if (inside) break;
  }
  return best;
}
