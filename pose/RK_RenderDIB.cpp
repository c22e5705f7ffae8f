/*
 * Computes where 3-D points land in a raster, using plain matrix arithmetic. Start and Frame both
 * choose the near and far planes and finish in SetProjection, which fills the matrix Project
 * multiplies by. Project reads rotation and translation afresh at each call, but a changed field
 * of view or orthographic switch needs the matrix rebuilt first.
 */
#include "pose/RK_RenderDIB.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The length of v in single precision.
float Length(const RK_Vector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Turns `p` by `degrees` about one axis (0 x, 1 y, 2 z), right-handed.
void Turn(double p[3], int axis, double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  // The cyclic order keeps every axis right-handed: axis 1 gives a = 2 and b = 0, turning z
  // towards x.
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  const double pa = p[a], pb = p[b];
  p[a] = c * pa - s * pb;
  p[b] = s * pa + c * pb;
}

}  // namespace

bool RK_RenderDIB::Start(std::int32_t width, std::int32_t height, const RK_Vector3D& background_colour) {
  // Both sizes are checked before m_width is set, because a positive m_width is what Started
  // tests.
  if (Started() || width <= 0 || height <= 0) return false;
  m_width = width;
  m_height = height;
  m_background = background_colour;
  m_near = kStartNear;
  m_far = kStartFar;
  SetProjection();
  return true;
}

float RK_RenderDIB::HalfAngle() const { return field_of_view / 2.0f * kPi / 180.0f; }

void RK_RenderDIB::Frame(RK_Mesh& mesh, float scale) {
  // The negated test also catches NaN.
  if (!(field_of_view > 0.0f)) field_of_view = 1.0f;
  mesh.ComputeBox();
  const RK_Vector3D& extent = mesh.box_extent;
  const RK_Vector3D& centre = mesh.box_centre;
  if (orthographic != 0 && mesh.has_texture != 0) {
    translation = RK_Vector3D(-m_width / 2.0f, -m_height / 2.0f, -centre.z);
  } else {
    translation = -centre;
  }
  // At 90 degrees the half angle's tangent is 1, so a height of 200 at scale 1 gives z = -100.
  translation.z = -(extent.y * scale) / (2.0f * std::tan(HalfAngle()));
  rotation = RK_Vector3D(0.0f, 0.0f, 0.0f);
  if (mesh.polygons.count() == 0) {
    m_near = kStartNear;
    m_far = kStartFar;
  } else {
    const float size = Length(extent);
    const float depth_range = size <= 10.0f ? 100.0f : 2.5f * size;
    const float distance = Length(centre - translation);
    m_near = distance - depth_range / 2.0f;
    // The perspective matrix divides by a multiple of the near plane, so it must stay positive.
    // Size 200 and distance 200 give 200 - 250 = -50, hence near 1 and far 501.
    if (!(m_near > 0.0f)) m_near = 1.0f;
    m_far = m_near + depth_range;
  }
  SetProjection();
}

void RK_RenderDIB::SetProjection() {
  double (&m)[4][4] = m_projection;
  for (auto& row : m) {
    for (double& value : row) value = 0.0;
  }
  const double n = m_near, f = m_far;
  double half_w, half_h;
  if (orthographic != 0) {
    half_w = m_width / 2.0;
    half_h = m_height / 2.0;
    m[0][0] = 1.0 / half_w;
    m[1][1] = 1.0 / half_h;
    m[2][2] = -2.0 / (f - n);
    m[2][3] = -(f + n) / (f - n);
    m[3][3] = 1.0;
    return;
  }
  const float top = m_near * std::tan(HalfAngle());
  half_h = top;
  half_w = static_cast<double>(top) * m_width / m_height;
  m[0][0] = n / half_w;
  m[1][1] = n / half_h;
  m[2][2] = -(f + n) / (f - n);
  m[2][3] = -2.0 * f * n / (f - n);
  // Makes the perspective divisor -z, positive for points in front of the camera.
  m[3][2] = -1.0;
}

RK_Vector2D RK_RenderDIB::Project(const RK_Vector3D& p) const {
  if (!Started()) return RK_Vector2D(0.0f, 0.0f);
  double eye[4] = {p.x, p.y, p.z, 1.0};
  Turn(eye, 2, rotation.z);
  Turn(eye, 1, rotation.y);
  Turn(eye, 0, rotation.x);
  eye[0] += translation.x;
  eye[1] += translation.y;
  eye[2] += translation.z;
  double clip[4];
  for (int r = 0; r < 4; ++r) {
    clip[r] = m_projection[r][0] * eye[0] + m_projection[r][1] * eye[1] + m_projection[r][2] * eye[2] +
              m_projection[r][3] * eye[3];
  }
  const double xn = clip[0] / clip[3], yn = clip[1] / clip[3];
  return RK_Vector2D(static_cast<float>((xn + 1.0) * m_width / 2.0), static_cast<float>((yn + 1.0) * m_height / 2.0));
}
