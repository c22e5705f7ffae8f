#include <gtest/gtest.h>

#include <cmath>

#include "pose/RK_RenderDIB.h"
#include "tests/pose/mesh_fixtures.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A box mesh: one triangle spanning (x0, y0, z0) .. (x1, y1, z1).
RK_Mesh BoxMesh(const RK_Vector3D& low, const RK_Vector3D& high, bool with_polygon = true) {
  RK_Mesh mesh;
  mesh.vertices.append(low);
  mesh.vertices.append(high);
  mesh.vertices.append(RK_Vector3D(low.x, high.y, low.z));
  if (with_polygon) {
    mesh.polygons.append(MakePolygon({{0, -1}, {1, -1}, {2, -1}}));
    mesh.features.append(MakeFeature("ALL", true, {0}));
  }
  return mesh;
}

TEST(RenderDIB, StartsOnce) {
  RK_RenderDIB renderer;
  EXPECT_EQ(renderer.Project(RK_Vector3D(1, 2, 3)).x, 0.0f) << "unstarted";
  EXPECT_FALSE(renderer.Start(0, 512, RK_Vector3D(1, 1, 1)));
  ASSERT_TRUE(renderer.Start(512, 256, RK_Vector3D(1, 1, 1)));
  EXPECT_FALSE(renderer.Start(512, 256, RK_Vector3D(1, 1, 1))) << "already started";
  EXPECT_EQ(renderer.NearPlane(), 0.5f);
  EXPECT_EQ(renderer.FarPlane(), 3000.0f);
}

// Height 2 at one degree: z = −1 / tan(0.5°); the centre lands on the
// raster centre; planes from the extent and the distance.
TEST(RenderDIB, FramesTheMesh) {
  RK_RenderDIB renderer;
  ASSERT_TRUE(renderer.Start(512, 512, RK_Vector3D(1, 1, 1)));
  RK_Mesh mesh = BoxMesh(RK_Vector3D(3, -1, 0), RK_Vector3D(5, 1, 2));
  renderer.Frame(mesh, 1.0f);
  EXPECT_NEAR(renderer.translation.z, -114.59, 0.01);
  EXPECT_NEAR(renderer.translation.z, -1.0 / std::tan(0.5 * kDegree), 1e-3);
  EXPECT_EQ(renderer.translation.x, -4.0f);
  const RK_Vector2D centre = renderer.Project(mesh.box_centre);
  EXPECT_NEAR(centre.x, 256.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 256.0f, 1e-3f);
  // |extent| = sqrt(12) ≤ 10: depth range 100 about |c − translation|.
  const double distance = std::sqrt(8.0 * 8.0 + 1.0 + std::pow(1.0 + 114.5887, 2));
  EXPECT_NEAR(renderer.NearPlane(), distance - 50.0, 1e-2);
  EXPECT_NEAR(renderer.FarPlane(), distance + 50.0, 1e-2);
}

TEST(RenderDIB, MeshWithoutPolygonsKeepsTheStartPlanes) {
  RK_RenderDIB renderer;
  ASSERT_TRUE(renderer.Start(64, 64, RK_Vector3D(1, 1, 1)));
  RK_Mesh mesh = BoxMesh(RK_Vector3D(-1, -1, -1), RK_Vector3D(1, 1, 1), false);
  renderer.field_of_view = -3.0f;
  renderer.Frame(mesh, 1.0f);
  EXPECT_EQ(renderer.field_of_view, 1.0f);
  EXPECT_EQ(renderer.NearPlane(), 0.5f);
  EXPECT_EQ(renderer.FarPlane(), 3000.0f);
}

// Rotations apply z, then y, then x, then the translation; perspective
// division by depth; window y upwards. Checked against the formulas in
// double precision for a 640 by 480 raster at 10 degrees.
TEST(RenderDIB, ProjectsThroughRotationAndFrustum) {
  RK_RenderDIB renderer;
  ASSERT_TRUE(renderer.Start(640, 480, RK_Vector3D(0, 0, 0)));
  renderer.field_of_view = 10.0f;
  RK_Mesh mesh = BoxMesh(RK_Vector3D(-1, -2, -1), RK_Vector3D(1, 2, 1));
  renderer.Frame(mesh, 1.5f);
  renderer.rotation = RK_Vector3D(20, -35, 50);
  const RK_Vector3D p(0.7f, -1.2f, 0.4f);
  double v[3] = {p.x, p.y, p.z};
  const double angles[3] = {renderer.rotation.x * kDegree, renderer.rotation.y * kDegree, renderer.rotation.z * kDegree};
  // z: (x, y) turns; y: (z, x) turns; x: (y, z) turns.
  const int planes[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  const double order[3] = {angles[2], angles[1], angles[0]};
  for (int k = 0; k < 3; ++k) {
    const int a = planes[k][0], b = planes[k][1];
    const double va = v[a], vb = v[b];
    v[a] = std::cos(order[k]) * va - std::sin(order[k]) * vb;
    v[b] = std::sin(order[k]) * va + std::cos(order[k]) * vb;
  }
  const double ex = v[0] + renderer.translation.x, ey = v[1] + renderer.translation.y, ez = v[2] + renderer.translation.z;
  const double t = std::tan(5.0 * kDegree);
  const RK_Vector2D got = renderer.Project(p);
  EXPECT_NEAR(got.x, (ex / (-ez * t * 640.0 / 480.0) + 1.0) * 320.0, 1e-3);
  EXPECT_NEAR(got.y, (ey / (-ez * t) + 1.0) * 240.0, 1e-3);
}

TEST(RenderDIB, OrthographicMapsUnitsToPixels) {
  RK_RenderDIB renderer;
  ASSERT_TRUE(renderer.Start(200, 100, RK_Vector3D(1, 1, 1)));
  renderer.orthographic = 1;
  RK_Mesh mesh = BoxMesh(RK_Vector3D(-1, -1, -1), RK_Vector3D(1, 1, 1));
  mesh.has_texture = 1;
  renderer.Frame(mesh, 1.0f);
  EXPECT_EQ(renderer.translation.x, -100.0f);
  EXPECT_EQ(renderer.translation.y, -50.0f);
  const RK_Vector2D got = renderer.Project(RK_Vector3D(130, 70, 0));
  EXPECT_NEAR(got.x, 130.0f, 1e-3f);
  EXPECT_NEAR(got.y, 70.0f, 1e-3f);
}

}  // namespace

