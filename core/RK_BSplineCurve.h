#pragma once
// RK_BSplineCurve: a non-rational B-spline curve that interpolates a list of
// data points (global interpolation with averaged knots, solved by SVD),
// with its derivative curves, evaluation of any derivative and the search
// for the curve parameter nearest to a point. Contour edits build curves
// of degree 1 with chord-length parameters; any degree works.
//
// The curve owns copies of everything it computes (parameters, knots,
// control points of the curve and of its derivatives); it keeps no
// reference to the data points. A curve whose construction was refused
// (fewer than two points, a degree outside 1 .. points - 1, points of
// different or zero lengths) is not valid(): it evaluates to zero vectors
// and its nearest parameter is 0.
//
// Fit() interpolates again in the storage the curve already has, and the
// curve keeps the working storage of its solve and of its evaluations, so
// a curve refitted to as many points of the same length as before, and
// evaluated or searched into vectors of the right length, allocates
// nothing (the SVD still takes one small vector per solve).
// Thread safety: none, not even for const calls (the evaluations share the
// curve's working storage).

#include <cstdint>
#include <vector>

#include "core/RK_Array.h"
#include "core/RK_Array2D.h"
#include "core/RK_List.h"
#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_Vector.h"

// The degree + 1 basis functions of one degree that are nonzero on one knot
// span, at one parameter (the triangular scheme of The NURBS Book, A2.2), in
// buffers kept from call to call: they grow to the largest degree asked
// for and are not allocated again.
class RK_BSplineBasis {
 public:
  // values()[j], j = 0 .. degree, belongs to control point span - degree + j.
  void Compute(const RK_Array<float>& knots, std::int32_t span, float u, std::int32_t degree);
  const std::vector<float>& values() const { return m_values; }

 private:
  std::vector<float> m_values;
  std::vector<float> m_left;
  std::vector<float> m_right;
};

class RK_BSplineCurve {
 public:
  // Derivative control points over knot differences smaller than this in
  // magnitude are 0.
  static constexpr float kKnotEpsilon = 1.1920929e-7f;
  // Point-inversion tolerances, in the units of the data points.
  static constexpr float kDistanceTolerance = 0.1f;
  static constexpr float kCosineTolerance = 0.001f;
  static constexpr float kStepTolerance = 0.1f;
  // The nearest-parameter search runs once on each ninth of [0, 1].
  static constexpr std::int32_t kSearchIntervals = 9;

  // Interpolates `points` (each of the same length) by a curve of degree
  // `degree`; parameter_flag 0 selects chord-length parameters, any other
  // value uniform ones.
  RK_BSplineCurve(const RK_List<RK_Vector>& points, std::int32_t degree, std::int32_t parameter_flag);
  // A curve that is not valid() until it is fitted.
  RK_BSplineCurve() = default;
  virtual ~RK_BSplineCurve() = default;

  // Interpolates again as the constructor does, in this curve's storage;
  // returns valid() (a refused fit leaves the curve not valid).
  bool Fit(const RK_List<RK_Vector>& points, std::int32_t degree, std::int32_t parameter_flag);

  bool valid() const { return m_last >= 1; }
  std::int32_t dimension() const { return m_dimension; }
  std::int32_t degree() const { return m_degree; }
  // One parameter per data point, 0 .. n.
  const RK_Array<float>& parameters() const { return m_parameters; }
  // Knots 0 .. n + degree + 1.
  const RK_Array<float>& knots() const { return m_knots; }
  const RK_Array<RK_Vector>& control_points() const { return m_control; }

  // The k-th derivative at u (k = 0: the point); zeros when k is negative
  // or above the degree.
  RK_Vector Evaluate(float u, std::int32_t k) const;
  // The same into `out`, resized to the dimension.
  void Evaluate(float u, std::int32_t k, RK_Vector& out) const;
  // The parameter in [0, 1] whose curve point is nearest to `point`: a
  // Newton search of at most `iterations` steps on each of nine intervals,
  // the nearest result kept (the first on ties).
  float NearestParameter(const RK_Vector& point, std::int32_t iterations) const;

 private:
  bool Accepts(const RK_List<RK_Vector>& points, std::int32_t degree) const;
  void Refuse();
  void ChooseParameters(const RK_List<RK_Vector>& points, bool chord_length);
  void AverageKnots();
  void Interpolate(const RK_List<RK_Vector>& points);
  void DeriveControlPoints();
  void DeriveKnots();
  void SolveDecomposed();
  float SearchInterval(const RK_Vector& point, float a, float b, std::int32_t iterations) const;
  float DistanceTo(const RK_Vector& point, float u) const;

  std::int32_t m_dimension = 0;
  std::int32_t m_degree = 0;
  // Number of data points - 1 (0 while the curve is not valid).
  std::int32_t m_last = 0;
  std::int32_t m_last_knot = -1;
  RK_Array<RK_Vector> m_control;
  // Row k: the control points of the k-th derivative curve (n + 1 - k of them).
  RK_Array2D<RK_Vector> m_derivative_control;
  RK_Array<float> m_knots;
  // Entry k: the knots of the k-th derivative curve, the curve's knots
  // without k at either end.
  RK_Array<RK_Array<float>> m_derivative_knots;
  RK_Array<float> m_parameters;

  // Working storage of Fit: chord lengths, the interpolation system, its
  // decomposition, one coordinate of the data points, its projection onto
  // the singular vectors and its solution.
  RK_Array<float> m_chords;
  RK_Matrix m_system;
  RK_SVD m_svd;
  RK_Vector m_coordinate;
  RK_Vector m_projected;
  RK_Vector m_solution;
  // Working storage of the evaluations and of the nearest-parameter search.
  mutable RK_BSplineBasis m_basis;
  mutable RK_Vector m_miss;
  mutable RK_Vector m_d1;
  mutable RK_Vector m_d2;
};
