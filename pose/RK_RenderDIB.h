#pragma once
// RK_RenderDIB: a camera in front of a head mesh that reports where 3-D
// points land in a W by H raster. The pose lifter frames its mesh with it
// and projects landmark points for the frontal view and every stored
// rotation while it builds the pose shapes of old records.
//
// The projection is the one a fixed-function OpenGL pipeline would apply
// (model-view, then a frustum or orthographic projection, the perspective
// division and the viewport), computed here directly in double precision:
// nothing is drawn, so no window system, device context or GL context is
// needed, and the lighting and display state a drawing renderer would keep
// has no place here.
//
// Lifecycle: construct, Start once, Frame once per mesh, then Project as
// often as needed, changing `rotation` between calls. The renderer owns its
// members and keeps no reference to the mesh. Thread safety: none (one
// engine, one thread).

#include <cstdint>

#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "pose/RK_Mesh.h"

class RK_RenderDIB {
 public:
  // The planes Start sets, and those of a mesh without polygons.
  static constexpr float kStartNear = 0.5f;
  static constexpr float kStartFar = 3000.0f;

  virtual ~RK_RenderDIB() = default;

  // Sets the raster to width by height and the background colour, with the
  // start planes. False when already started or when a size is not
  // positive (the renderer then stays unstarted).
  bool Start(std::int32_t width, std::int32_t height, const RK_Vector3D& background_colour);

  // Places the camera for `mesh` (its bounding box is recomputed) so that
  // its height times `scale` fills the view's height: translation, rotation
  // (0, 0, 0), near and far planes, projection. A field of view that is not
  // positive becomes 1 degree first.
  void Frame(RK_Mesh& mesh, float scale);

  // The window position of p, y upwards from the bottom row:
  // translation + Rx·Ry·Rz·p (right-handed, degrees in `rotation`), the
  // projection, the perspective division and the viewport. (0, 0) before a
  // successful Start. A point outside the view volume has no meaningful
  // position.
  RK_Vector2D Project(const RK_Vector3D& p) const;

  bool Started() const { return m_width > 0; }
  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  float NearPlane() const { return m_near; }
  float FarPlane() const { return m_far; }
  const RK_Vector3D& Background() const { return m_background; }

  std::int32_t orthographic = 0;
  float field_of_view = 1.0f;  // vertical, full angle, degrees
  RK_Vector3D rotation;        // degrees about x, y and z
  RK_Vector3D translation;

 private:
  // The half field of view in radians, in single precision.
  float HalfAngle() const;
  // The OpenGL frustum (perspective) or orthographic matrix of the planes.
  void SetProjection();

  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  float m_near = kStartNear;
  float m_far = kStartFar;
  RK_Vector3D m_background;
  double m_projection[4][4] = {};
};
