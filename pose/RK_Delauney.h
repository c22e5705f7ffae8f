#pragma once
// RK_Delauney: Delaunay triangulation of a 2-D point set by incremental
// Bowyer–Watson insertion. The points are inserted in order of increasing x
// (equal x keeps input order) into a triangulation that starts from one
// enclosing super-triangle; every open triangle whose circumcircle holds the
// new point is removed and the hole is closed with triangles from its
// boundary edges to the point. A triangle whose circumcircle lies wholly to
// the left of the point being inserted is marked complete and never looked
// at again. Circumcircles are least-squares solutions by SVD in single
// precision, so cocircular points (a square) give either diagonal.
//
// The working buffers are fixed per call: 16·n edges and 3·n triangles for
// n points. Running out of either prints its message on the standard output
// stream and shortens the result; the caller receives what was built.
//
// The object holds nothing; each call owns its buffers and frees them
// before it returns. Thread safety: none needed (no state).

#include <cstdint>

#include "core/RK_List.h"
#include "core/RK_TRIANGLE.h"
#include "core/RK_Vector2D.h"

class RK_Delauney {
 public:
  static constexpr std::int32_t kEdgesPerPoint = 16;
  static constexpr std::int32_t kTrianglesPerPoint = 3;
  static constexpr const char* kNoEdgeMemory = "Not enough EDGE memory\n";
  static constexpr const char* kNoCompleteMemory = "Not enough completeness memory\n";
  static constexpr const char* kEdgesExceeded = "Internal edge list exceeded\n";
  static constexpr const char* kTooManyTriangles = "Serious error, %d triangles exceeds maximum\n";
  static constexpr const char* kContact = "Contact the developer!\n";

  virtual ~RK_Delauney() = default;

  // Appends to `triangles` (not cleared) the triangles of `points`, as
  // indices into `points`; nothing for fewer than three points.
  void Triangulate(const RK_List<RK_Vector2D>& points, RK_List<RK_TRIANGLE>& triangles) const;
};
