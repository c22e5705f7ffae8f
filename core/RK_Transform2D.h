#pragma once
// RK_Transform2D: a 2-D similarity transform p ↦ scale · (rotation · p) +
// translation, fitted in the least-squares sense to pairs of points with
// the model u = a·x − b·y + tx, v = b·x + a·y + ty. It owns its members:
// rotation (2 by 2, a pure rotation when fitted), translation, scale and
// params (a, b, tx, ty).
//
// The fit solves its 4 by 4 normal equations with RK_LUD. Fewer than two
// distinct source points make them singular: RK_LUD reports the error on the
// standard error stream, ok() is false and the transform stays the
// identity. Point lists of different lengths are refused the same way,
// without a report. When all target points coincide the scale is 0 and the rotation
// is left the identity, so the transform maps every point onto them.
// A default transform is the identity. refit() fits an existing transform
// again, as a fresh one would be fitted, in the storage it already has (the
// normal equations and their factors are kept as scratch), so a transform
// refitted from call to call allocates nothing. Thread safety: none.

#include "core/RK_LUD.h"
#include "core/RK_List.h"
#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"

class RK_Transform2D {
 public:
  RK_Transform2D();
  // Fits source[i] ↦ target[i] for every i.
  RK_Transform2D(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target);
  // The same from flat coordinate vectors x1, y1, x2, y2, ...; n = length / 2
  // (an odd last value is ignored).
  RK_Transform2D(const RK_Vector& source, const RK_Vector& target);
  // The flat-vector fit into this transform; the result of ok().
  bool refit(const RK_Vector& source, const RK_Vector& target);

  // scale · (rotation · p) + translation.
  RK_Vector2D apply(const RK_Vector2D& p) const;
  // The same for every point (flat[2k], flat[2k + 1]) of a flat vector, in
  // place; an odd last value is left as it is.
  void apply(RK_Vector& flat) const;
  // True when the last fit solved its equations (always for the identity).
  bool ok() const { return m_ok; }

  RK_Matrix rotation;
  RK_Vector2D translation;
  float scale = 1.0f;
  RK_Vector params;

 private:
  struct Sums;
  void Reset();
  void Fit(const Sums& sums);

  bool m_ok = true;
  RK_Matrix m_system;
  RK_Vector m_rhs;
  RK_LUD m_lud;
};
