#pragma once
// Triangulation: the Delaunay triangles of a set of distinct 2-D points (by
// OpenCV's Subdiv2D), as index triples into the set, counter-clockwise in a
// y-up frame; and the barycentric place of a point among them.
// Thread safety: no state.

#include <array>
#include <vector>

#include "core/RK_Vector2D.h"

using Triangle = std::array<int, 3>;

std::vector<Triangle> DelaunayTriangles(const std::vector<RK_Vector2D>& points);

// The barycentric weights of q in triangle t of `points`.
std::array<float, 3> Barycentric(const std::vector<RK_Vector2D>& points, const Triangle& t, const RK_Vector2D& q);

// The triangle that holds q, or, when none does, the one q lies least far
// outside of (the largest smallest weight); its weights (negative outside).
// -1 without triangles.
int PlaceAmong(const std::vector<RK_Vector2D>& points, const std::vector<Triangle>& triangles, const RK_Vector2D& q,
               std::array<float, 3>& weights);
