#include "core/RK_Warper2D.h"

#include <cmath>
#include <limits>


namespace {

float SquaredDistance(const RK_Vector2D& a, const RK_Vector2D& b) {
  const RK_Vector2D d = a - b;
  return d.x * d.x + d.y * d.y;
}

}  // namespace

float RK_WarpTransform::Kernel(float squared_distance) {
  if (squared_distance < std::numeric_limits<float>::epsilon()) return 0.0f;
  return squared_distance * std::log(squared_distance);
}

bool RK_WarpTransform::Solve(const RK_List<RK_Vector2D>& control, const RK_List<RK_Vector2D>& values) {
  m_constant = m_x_column = m_y_column = RK_Vector2D();
  if (control.count() != values.count() || control.count() < 3 || !SolveSystem(control, values)) {
    m_weights.resize(0, 0);
    return false;
  }
  TakeSolution();
  return true;
}

bool RK_WarpTransform::SolveSystem(const RK_List<RK_Vector2D>& control, const RK_List<RK_Vector2D>& values) {
  BuildSystem(control);
  if (!Invert()) return false;
  BuildValues(values);
  return m_inverse.multiply(m_values, m_solution) && AllFinite(m_solution);
}

// Kernel block of the pairwise distances bordered by the affine rows and
// columns (1, x, y); the diagonal and the lower right 3 by 3 block are zero.
void RK_WarpTransform::BuildSystem(const RK_List<RK_Vector2D>& control) {
  const std::int32_t n = control.count();
  m_system.resize(n + 3, n + 3);
  m_system.fill(0.0f);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = i + 1; j < n; ++j)
      m_system[i][j] = m_system[j][i] = Kernel(SquaredDistance(control[i], control[j]));
    m_system[i][n] = m_system[n][i] = 1.0f;
    m_system[i][n + 1] = m_system[n + 1][i] = control[i].x;
    m_system[i][n + 2] = m_system[n + 2][i] = control[i].y;
  }
}

bool RK_WarpTransform::Invert() {
  if (!m_lud.Decompose(m_system)) return false;
  if (std::fabs(static_cast<double>(m_lud.Determinant())) < kMinDeterminant) return false;
  const std::int32_t size = m_system.rows();
  m_inverse.resize(size, size);
  m_column.resize(size);
  for (std::int32_t c = 0; c < size; ++c) {
    m_column.fill(0.0f);
    m_column[c] = 1.0f;
    if (!m_lud.Solve(m_column, m_column)) return false;
    for (std::int32_t r = 0; r < size; ++r) m_inverse[r][c] = m_column[r];
  }
  return true;
}

// The target values bordered by three zero rows.
void RK_WarpTransform::BuildValues(const RK_List<RK_Vector2D>& values) {
  m_values.resize(values.count() + 3, 2);
  m_values.fill(0.0f);
  for (std::int32_t i = 0; i < values.count(); ++i) {
    m_values[i][0] = values[i].x;
    m_values[i][1] = values[i].y;
  }
}

bool RK_WarpTransform::AllFinite(const RK_Matrix& m) {
  for (std::int32_t r = 0; r < m.rows(); ++r)
    for (std::int32_t c = 0; c < m.cols(); ++c)
      if (!std::isfinite(m[r][c])) return false;
  return true;
}

void RK_WarpTransform::TakeSolution() {
  const RK_Matrix& solution = m_solution;
  const std::int32_t n = solution.rows() - 3;
  m_constant = {solution[n][0], solution[n][1]};
  m_x_column = {solution[n + 1][0], solution[n + 1][1]};
  m_y_column = {solution[n + 2][0], solution[n + 2][1]};
  m_weights.resize(n, 2);
  for (std::int32_t i = 0; i < n; ++i) {
    m_weights[i][0] = solution[i][0];
    m_weights[i][1] = solution[i][1];
  }
}

RK_Vector2D RK_WarpTransform::Apply(const RK_List<RK_Vector2D>& control, const RK_Vector2D& p) const {
  RK_Vector2D out = p.x * m_x_column + m_constant + p.y * m_y_column;
  for (std::int32_t i = 0; i < control.count() && i < m_weights.rows(); ++i) {
    const float u = Kernel(SquaredDistance(control[i], p));
    out.x += u * m_weights[i][0];
    out.y += u * m_weights[i][1];
  }
  return out;
}

RK_Warper2D::RK_Warper2D(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target) {
  Solve(source, target);
}

bool RK_Warper2D::Solve(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target) {
  m_source = source;
  m_target = target;
  m_valid = m_backward.Solve(m_target, m_source) && m_forward.Solve(m_source, m_target) ? 1 : 0;
  return valid();
}

RK_Vector2D RK_Warper2D::Map(const RK_Vector2D& p) const {
  if (!valid()) return {0.0f, 0.0f};
  return m_forward.Apply(m_source, p);
}
