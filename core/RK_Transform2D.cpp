#include "core/RK_Transform2D.h"

#include <cmath>

// The sums of the normal equations, accumulated in float.
struct RK_Transform2D::Sums {
  float n = 0.0f;
  float sx = 0.0f, sy = 0.0f, su = 0.0f, sv = 0.0f;
  float s2 = 0.0f;  // Σ x² + y²
  float a = 0.0f;   // Σ x·u + y·v
  float b = 0.0f;   // Σ x·v − y·u

  void add(float x, float y, float u, float v) {
    n += 1.0f;
    sx += x;
    sy += y;
    su += u;
    sv += v;
    s2 += x * x + y * y;
    a += x * u + y * v;
    b += x * v - y * u;
  }
};

RK_Transform2D::RK_Transform2D() : rotation(RK_Matrix::identity(2)), params(4) { params[0] = 1.0f; }

RK_Transform2D::RK_Transform2D(const RK_List<RK_Vector2D>& source, const RK_List<RK_Vector2D>& target)
    : RK_Transform2D() {
  if (source.count() != target.count()) {
    m_ok = false;
    return;
  }
  Sums sums;
  for (std::int32_t i = 0; i < source.count(); ++i) sums.add(source[i].x, source[i].y, target[i].x, target[i].y);
  Fit(sums);
}

RK_Transform2D::RK_Transform2D(const RK_Vector& source, const RK_Vector& target) : RK_Transform2D() {
  refit(source, target);
}

bool RK_Transform2D::refit(const RK_Vector& source, const RK_Vector& target) {
  Reset();
  if (source.length() != target.length()) {
    m_ok = false;
    return false;
  }
  Sums sums;
  const std::int32_t n = source.length() / 2;
  for (std::int32_t i = 0; i < n; ++i) {
    sums.add(source[2 * i], source[2 * i + 1], target[2 * i], target[2 * i + 1]);
  }
  Fit(sums);
  return m_ok;
}

// Back to the identity a default transform is, keeping the storage.
void RK_Transform2D::Reset() {
  rotation.resize(2, 2);
  rotation.fill(0.0f);
  rotation[0][0] = rotation[1][1] = 1.0f;
  params.resize(4);
  params.fill(0.0f);
  params[0] = 1.0f;
  translation = RK_Vector2D();
  scale = 1.0f;
  m_ok = true;
}

RK_Vector2D RK_Transform2D::apply(const RK_Vector2D& p) const { return scale * (rotation * p) + translation; }

void RK_Transform2D::apply(RK_Vector& flat) const {
  for (std::int32_t i = 0; i + 1 < flat.length(); i += 2) {
    const RK_Vector2D p = apply(RK_Vector2D(flat[i], flat[i + 1]));
    flat[i] = p.x;
    flat[i + 1] = p.y;
  }
}

// Solves M · (a, b, tx, ty) = (Su, Sv, A, B) and derives scale, rotation
// and translation from the solution.
void RK_Transform2D::Fit(const Sums& s) {
  const float rows[4][4] = {
      {s.sx, -s.sy, s.n, 0.0f},
      {s.sy, s.sx, 0.0f, s.n},
      {s.s2, 0.0f, s.sx, s.sy},
      {0.0f, s.s2, -s.sy, s.sx},
  };
  m_system.resize(4, 4);
  for (std::int32_t r = 0; r < 4; ++r) {
    for (std::int32_t c = 0; c < 4; ++c) m_system[r][c] = rows[r][c];
  }
  m_rhs.resize(4);
  m_rhs[0] = s.su;
  m_rhs[1] = s.sv;
  m_rhs[2] = s.a;
  m_rhs[3] = s.b;
  m_ok = m_lud.Decompose(m_system) && m_lud.Solve(m_rhs, params);
  if (!m_ok) return;
  const float a = params[0];
  const float b = params[1];
  scale = std::sqrt(a * a + b * b);
  if (scale != 0.0f) {
    rotation[0][0] = a / scale;
    rotation[0][1] = -b / scale;
    rotation[1][0] = b / scale;
    rotation[1][1] = a / scale;
  }
  translation = RK_Vector2D(params[2], params[3]);
}
