#include "core/RK_BSplineCurve.h"

#include <cmath>

namespace {

float Length(const RK_Vector& v) { return std::sqrt(v.dot(v)); }

// |a - b| for vectors of one length, summed in the order Length(a - b) sums
// it, without the temporary difference.
float Distance(const RK_Vector& a, const RK_Vector& b) {
  float sum = 0.0f;
  for (std::int32_t i = 0; i < a.length(); ++i) {
    const float d = a[i] - b[i];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The knot span [knots[s], knots[s + 1]) of a curve of the given degree with
// control points 0 .. last that holds u, by bisection; the last span for u
// at or beyond the last knot, the first for u below the first.
std::int32_t FindSpan(const RK_Array<float>& knots, std::int32_t last, std::int32_t degree, float u) {
  if (!(u < knots[last + 1])) return last;
  if (u < knots[degree]) u = knots[degree];
  std::int32_t low = degree;
  std::int32_t high = last + 1;
  std::int32_t mid = (low + high) / 2;
  while (u < knots[mid] || u >= knots[mid + 1]) {
    if (u < knots[mid]) {
      high = mid;
    } else {
      low = mid;
    }
    mid = (low + high) / 2;
  }
  return mid;
}

}  // namespace

void RK_BSplineBasis::Compute(const RK_Array<float>& knots, std::int32_t span, float u, std::int32_t degree) {
  const std::size_t size = static_cast<std::size_t>(degree) + 1;
  m_values.assign(size, 0.0f);
  m_left.assign(size, 0.0f);
  m_right.assign(size, 0.0f);
  m_values[0] = 1.0f;
  for (std::int32_t j = 1; j <= degree; ++j) {
    m_left[j] = u - knots[span + 1 - j];
    m_right[j] = knots[span + j] - u;
    float saved = 0.0f;
    for (std::int32_t r = 0; r < j; ++r) {
      const float term = m_values[r] / (m_right[r + 1] + m_left[j - r]);
      m_values[r] = saved + m_right[r + 1] * term;
      saved = m_left[j - r] * term;
    }
    m_values[j] = saved;
  }
}

RK_BSplineCurve::RK_BSplineCurve(const RK_List<RK_Vector>& points, std::int32_t degree,
                                 std::int32_t parameter_flag) {
  Fit(points, degree, parameter_flag);
}

bool RK_BSplineCurve::Fit(const RK_List<RK_Vector>& points, std::int32_t degree, std::int32_t parameter_flag) {
  if (!Accepts(points, degree)) {
    Refuse();
    return false;
  }
  m_dimension = points[0].length();
  m_degree = degree;
  m_last = points.count() - 1;
  m_last_knot = m_last + degree + 1;
  ChooseParameters(points, parameter_flag == 0);
  AverageKnots();
  Interpolate(points);
  DeriveControlPoints();
  DeriveKnots();
  return true;
}

// Back to the empty curve a refused construction leaves.
void RK_BSplineCurve::Refuse() {
  m_dimension = 0;
  m_degree = 0;
  m_last = 0;
  m_last_knot = -1;
  m_control.resize(0, -1);
  m_derivative_control.resize(0, -1, 0, -1);
  m_knots.resize(0, -1);
  m_derivative_knots.resize(0, -1);
  m_parameters.resize(0, -1);
}

bool RK_BSplineCurve::Accepts(const RK_List<RK_Vector>& points, std::int32_t degree) const {
  if (points.count() < 2 || degree < 1 || degree >= points.count() || points[0].length() == 0) return false;
  for (std::int32_t i = 1; i < points.count(); ++i) {
    if (points[i].length() != points[0].length()) return false;
  }
  return true;
}

// Chord length: each parameter advances by its chord's share of the whole
// polygon. Uniform: k / n. Points that all coincide have no chord length
// and get uniform parameters.
void RK_BSplineCurve::ChooseParameters(const RK_List<RK_Vector>& points, bool chord_length) {
  m_parameters.resize(0, m_last);
  RK_Array<float>& chords = m_chords;
  chords.resize(1, m_last);
  float total = 0.0f;
  for (std::int32_t k = 1; k <= m_last; ++k) {
    chords[k] = Distance(points[k], points[k - 1]);
    total += chords[k];
  }
  const bool uniform = !chord_length || !(total > 0.0f);
  m_parameters[0] = 0.0f;
  for (std::int32_t k = 1; k < m_last; ++k) {
    m_parameters[k] = uniform ? static_cast<float>(k) / static_cast<float>(m_last)
                              : m_parameters[k - 1] + chords[k] / total;
  }
  m_parameters[m_last] = 1.0f;
}

// Knots 0 .. p are 0, knots n + 1 .. n + p + 1 are 1, and knot j + p is the
// mean of the p parameters from j on.
void RK_BSplineCurve::AverageKnots() {
  m_knots.resize(0, m_last_knot);
  for (std::int32_t j = 0; j <= m_degree; ++j) {
    m_knots[j] = 0.0f;
    m_knots[m_last + 1 + j] = 1.0f;
  }
  for (std::int32_t j = 1; j <= m_last - m_degree; ++j) {
    float sum = 0.0f;
    for (std::int32_t i = j; i < j + m_degree; ++i) sum += m_parameters[i];
    m_knots[j + m_degree] = sum / static_cast<float>(m_degree);
  }
}

// Row i of the system holds the basis functions at parameter i; one SVD
// serves every coordinate of the control points.
void RK_BSplineCurve::Interpolate(const RK_List<RK_Vector>& points) {
  const std::int32_t size = m_last + 1;
  m_system.resize(size, size);
  m_system.fill(0.0f);
  for (std::int32_t i = 0; i <= m_last; ++i) {
    const std::int32_t span = FindSpan(m_knots, m_last, m_degree, m_parameters[i]);
    m_basis.Compute(m_knots, span, m_parameters[i], m_degree);
    const std::vector<float>& basis = m_basis.values();
    for (std::int32_t j = 0; j <= m_degree; ++j) m_system[i][span - m_degree + j] = basis[static_cast<std::size_t>(j)];
  }
  m_svd.Decompose(m_system);
  m_control.resize(0, m_last);
  for (std::int32_t i = 0; i <= m_last; ++i) m_control[i].resize(m_dimension);
  m_coordinate.resize(size);
  for (std::int32_t c = 0; c < m_dimension; ++c) {
    for (std::int32_t i = 0; i <= m_last; ++i) m_coordinate[i] = points[i][c];
    SolveDecomposed();
    for (std::int32_t i = 0; i <= m_last; ++i) m_control[i][c] = m_solution[i];
  }
}

// m_solution with a·x = m_coordinate for the decomposed a = u·diag(w)·vᵀ:
// x = v·diag(1/w)·uᵀ·b, the directions of zero singular values left out.
void RK_BSplineCurve::SolveDecomposed() {
  const std::int32_t n = m_svd.w.length();
  m_projected.resize(n);
  m_projected.fill(0.0f);
  for (std::int32_t j = 0; j < n; ++j) {
    if (m_svd.w[j] == 0.0f) continue;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < m_svd.u.rows(); ++i) sum += m_svd.u[i][j] * m_coordinate[i];
    m_projected[j] = sum / m_svd.w[j];
  }
  m_solution.resize(n);
  m_solution.fill(0.0f);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) m_solution[i] += m_svd.v[i][j] * m_projected[j];
  }
}

// Order k, index i: (p - k + 1)·(P[k-1][i+1] - P[k-1][i]) / (knot[i+p+1] - knot[i+k]),
// 0 over a knot difference below kKnotEpsilon.
void RK_BSplineCurve::DeriveControlPoints() {
  m_derivative_control.resize(0, m_degree, 0, m_last);
  for (std::int32_t i = 0; i <= m_last; ++i) m_derivative_control[0][i] = m_control[i];
  for (std::int32_t k = 1; k <= m_degree; ++k) {
    const float factor = static_cast<float>(m_degree - k + 1);
    for (std::int32_t i = 0; i <= m_last - k; ++i) {
      const float span = m_knots[i + m_degree + 1] - m_knots[i + k];
      RK_Vector& point = m_derivative_control[k][i];
      point = m_derivative_control[k - 1][i + 1];
      point -= m_derivative_control[k - 1][i];
      if (std::fabs(span) < kKnotEpsilon) {
        point.fill(0.0f);
        continue;
      }
      for (std::int32_t c = 0; c < m_dimension; ++c) point[c] = factor * point[c] / span;
    }
  }
}

void RK_BSplineCurve::DeriveKnots() {
  m_derivative_knots.resize(0, m_degree);
  for (std::int32_t k = 0; k <= m_degree; ++k) {
    RK_Array<float>& knots = m_derivative_knots[k];
    knots.resize(0, m_last_knot - 2 * k);
    for (std::int32_t j = 0; j <= m_last_knot - 2 * k; ++j) knots[j] = m_knots[j + k];
  }
}

RK_Vector RK_BSplineCurve::Evaluate(float u, std::int32_t k) const {
  RK_Vector result;
  Evaluate(u, k, result);
  return result;
}

// The k-th derivative curve has degree p - k, control points 0 .. n - k and
// the knots of m_derivative_knots[k].
void RK_BSplineCurve::Evaluate(float u, std::int32_t k, RK_Vector& out) const {
  out.resize(m_dimension);
  out.fill(0.0f);
  if (!valid() || k < 0 || k > m_degree) return;
  const std::int32_t degree = m_degree - k;
  const RK_Array<float>& knots = m_derivative_knots[k];
  const std::int32_t span = FindSpan(knots, m_last - k, degree, u);
  m_basis.Compute(knots, span, u, degree);
  const std::vector<float>& basis = m_basis.values();
  for (std::int32_t j = 0; j <= degree; ++j) {
    const RK_Vector& point = m_derivative_control[k][span - degree + j];
    for (std::int32_t c = 0; c < m_dimension; ++c) out[c] += basis[static_cast<std::size_t>(j)] * point[c];
  }
}

float RK_BSplineCurve::NearestParameter(const RK_Vector& point, std::int32_t iterations) const {
  if (!valid()) return 0.0f;
  float best_u = 0.0f;
  float best_distance = 0.0f;
  for (std::int32_t i = 1; i <= kSearchIntervals; ++i) {
    const float a = static_cast<float>(i - 1) / static_cast<float>(kSearchIntervals);
    const float b = static_cast<float>(i) / static_cast<float>(kSearchIntervals);
    const float u = SearchInterval(point, a, b, iterations);
    const float distance = DistanceTo(point, u);
    if (i == 1 || distance < best_distance) {
      best_u = u;
      best_distance = distance;
    }
  }
  return best_u;
}

// Newton point inversion on [a, b] from its midpoint. It stops on a curve
// point within kDistanceTolerance, on a tangent (nearly) perpendicular to
// the miss, on a step shorter than kStepTolerance along the curve (keeping
// the point before the step), or after `iterations` steps. A zero tangent
// ends the search too: the perpendicularity test has nothing to measure.
float RK_BSplineCurve::SearchInterval(const RK_Vector& point, float a, float b, std::int32_t iterations) const {
  float u = (a + b) / 2.0f;
  for (std::int32_t step = 0; step < iterations; ++step) {
    const float miss_length = DistanceTo(point, u);
    if (miss_length <= kDistanceTolerance) break;
    Evaluate(u, 1, m_d1);
    const float d1_length = Length(m_d1);
    const float d1_miss = m_d1.dot(m_miss);
    if (d1_length == 0.0f || std::fabs(d1_miss) / (d1_length * miss_length) <= kCosineTolerance) break;
    Evaluate(u, 2, m_d2);
    float next = u - d1_miss / (m_d2.dot(m_miss) + m_d1.dot(m_d1));
    if (next <= a) next = a;
    if (next >= b) next = b;
    if (std::fabs(next - u) * d1_length <= kStepTolerance) break;
    u = next;
  }
  return u;
}

// The length of the miss from `point` to the curve point at u; the miss
// stays in m_miss.
float RK_BSplineCurve::DistanceTo(const RK_Vector& point, float u) const {
  Evaluate(u, 0, m_miss);
  m_miss -= point;
  return Length(m_miss);
}
