#pragma once
// RK_Warper2D: a thin-plate-spline warp between two corresponding 2-D point
// sets, source and target (point i of one matches point i of the other).
// It owns copies of both lists and two RK_WarpTransform directions: forward
// (control points = source, values = target) and backward (control points =
// target, values = source). valid() is true only when both directions were
// solved; an unsolved warp maps every point to (0, 0). Solve refits a warp
// in place (a member warp refitted per call reuses all its storage).
//
// RK_WarpTransform is one direction: an affine part (constant, x column,
// y column) plus one kernel weight row per control point, U(t) = t·ln t of
// the squared distance t (0 below the float epsilon). Solve builds the
// (n+3)×(n+3) system of the control points, inverts it column by column with
// RK_LUD and multiplies the inverse by the values. It refuses lists of
// different lengths, fewer than 3 points, a system whose determinant is
// below 1e-10 in magnitude (or that RK_LUD refuses) and a solution that is
// not finite; the transform then keeps no weights. The system, its
// factors, its inverse and the value and solution matrices are scratch
// members kept between solves, so solving again for as many points
// allocates nothing.
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_LUD.h"
#include "core/RK_List.h"
#include "core/RK_Matrix.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"

class RK_WarpTransform {
 public:
  static constexpr double kMinDeterminant = 1e-10;

  RK_WarpTransform() = default;
  virtual ~RK_WarpTransform() = default;

  // Fits the warp taking control[i] to values[i]; false when unsolvable.
  bool Solve(const RK_List<RK_Vector2D>& control, const RK_List<RK_Vector2D>& values);
  // p carried by the solved warp; control must be the list given to Solve.
  RK_Vector2D Apply(const RK_List<RK_Vector2D>& control, const RK_Vector2D& p) const;

  // The kernel of the spline for a squared distance.
  static float Kernel(float squared_distance);

  const RK_Vector2D& constant() const { return m_constant; }
  const RK_Vector2D& x_column() const { return m_x_column; }
  const RK_Vector2D& y_column() const { return m_y_column; }
  const RK_Matrix& weights() const { return m_weights; }

 private:
  bool SolveSystem(const RK_List<RK_Vector2D>& control, const RK_List<RK_Vector2D>& values);
  void BuildSystem(const RK_List<RK_Vector2D>& control);
  bool Invert();
  void BuildValues(const RK_List<RK_Vector2D>& values);
  static bool AllFinite(const RK_Matrix& m);
  void TakeSolution();

  RK_Vector2D m_constant;
  RK_Vector2D m_x_column;
  RK_Vector2D m_y_column;
  RK_Matrix m_weights;
  // Scratch of Solve.
  RK_Matrix m_system;
  RK_LUD m_lud;
  RK_Matrix m_inverse;
  RK_Vector m_column;
  RK_Matrix m_values;
  RK_Matrix m_solution;
};

class RK_Warper2D {
 public:
  RK_Warper2D() = default;
  RK_Warper2D(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target);
  virtual ~RK_Warper2D() = default;

  // Fits both directions between copies of source and target; the result of
  // valid().
  bool Solve(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target);

  // p carried from the source frame into the target frame; (0, 0) when the
  // warp is not valid.
  RK_Vector2D Map(const RK_Vector2D& p) const;

  bool valid() const { return m_valid != 0; }
  const RK_List<RK_Vector2D>& source() const { return m_source; }
  const RK_List<RK_Vector2D>& target() const { return m_target; }
  const RK_WarpTransform& backward() const { return m_backward; }
  const RK_WarpTransform& forward() const { return m_forward; }

 private:
  RK_List<RK_Vector2D> m_source;
  RK_List<RK_Vector2D> m_target;
  RK_WarpTransform m_backward;
  RK_WarpTransform m_forward;
  std::int32_t m_valid = 0;
};
