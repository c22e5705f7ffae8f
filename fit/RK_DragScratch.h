#pragma once
// Working storage of RK_Annotation2D::drag for an owner that drags from
// call to call: for each side of the dragged point its chain of point
// indices, the chain's points as curve input, the query point of the
// nearest-parameter search and the curve itself. Kept across drags whose
// chains have the same lengths, as a converter's drag of one contour point
// has, a drag allocates nothing beyond the curves' SVD work vectors.
// Thread safety: none (one engine, one thread).

#include <cstdint>
#include <vector>

#include "core/RK_BSplineCurve.h"
#include "core/RK_List.h"
#include "core/RK_Vector.h"

struct RK_DragChain {
  std::vector<std::int32_t> indices;
  RK_List<RK_Vector> points;
  RK_Vector query;
  RK_BSplineCurve curve;
};

struct RK_DragScratch {
  RK_DragChain backward;
  RK_DragChain forward;
};
