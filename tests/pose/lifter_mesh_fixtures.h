#pragma once
// A pose lifter whose pose models lie on its mesh, for the load steps that
// lift landmarks onto the mesh and project them (pose shapes of old
// records, barycentric tables), and for synthetic data files of an old
// lifter version.
// - The mesh is a height field over the texture square: a grid of
//   kGridCells by kGridCells cells (or as many as asked), two triangles
//   each, vertex (u, v) at ((u − 0.5)·kMeshSize, (v − 0.5)·kMeshSize,
//   GridDepth(u, v)), every triangle clockwise in its texture positions,
//   all in one visible feature. Its box centre is the origin and its
//   height kMeshSize.
// - Pose k's model carries the synthetic face's output layout (labels,
//   open flags, anchors, point counts of tests/fit/converter_fixtures.h):
//   each face point (X, Y, Z) sits at texture position (X, Y) / kMeshSize +
//   0.5 (moved by 0.002·k so that poses differ) with the 3-D point on the
//   mesh above it.
// - Rotations as given; no barycentric tables (so a read rebuilds them
//   unless the caller adds them) and no pose images.

#include <cmath>
#include <cstdint>
#include <vector>

#include "pose/RK_PoseLifter.h"
#include "tests/fit/converter_fixtures.h"
#include "tests/pose/mesh_fixtures.h"

namespace lifter_mesh_fixture {

constexpr std::int32_t kGridCells = 12;
constexpr float kMeshSize = 3.0f;

inline float GridDepth(float u, float v) {
  const float du = u - 0.5f, dv = v - 0.5f;
  return 0.6f * (1.0f - 4.0f * (du * du + dv * dv)) + 0.2f * du;
}

inline RK_Vector3D OnMesh(float u, float v) {
  return RK_Vector3D((u - 0.5f) * kMeshSize, (v - 0.5f) * kMeshSize, GridDepth(u, v));
}

inline RK_Mesh GridMesh(std::int32_t cells = kGridCells) {
  RK_Mesh mesh;
  mesh.name = "grid head";
  const std::int32_t side = cells + 1;
  for (std::int32_t j = 0; j < side; ++j) {
    for (std::int32_t i = 0; i < side; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(cells);
      const float v = static_cast<float>(j) / static_cast<float>(cells);
      mesh.vertices.append(OnMesh(u, v));
      mesh.texture_coords.append(RK_Vector2D(u, v));
    }
  }
  RK_Feature skin = MakeFeature("SKIN", true, {});
  for (std::int32_t j = 0; j < cells; ++j) {
    for (std::int32_t i = 0; i < cells; ++i) {
      const std::int32_t a = j * side + i, b = a + 1, c = a + side, d = c + 1;
      skin.append(static_cast<unsigned int>(mesh.polygons.count()));
      mesh.polygons.append(MakePolygon({{a, a}, {c, c}, {b, b}}));
      skin.append(static_cast<unsigned int>(mesh.polygons.count()));
      mesh.polygons.append(MakePolygon({{b, b}, {c, c}, {d, d}}));
    }
  }
  mesh.features.append(skin);
  mesh.ComputeBox();
  return mesh;
}

inline RK_AnnoModel2D3D FacePoseModel(std::int32_t pose) {
  RK_AnnoModel2D3D model;
  const float shift = 0.002f * static_cast<float>(pose);
  for (const converter_fixture::Part& part : converter_fixture::FaceParts()) {
    RK_Annotation2D& annotation = model.append_slot();
    annotation.label = part.label;
    annotation.open = part.open;
    for (int a : part.anchors) annotation.anchors.append(a);
    RK_List<RK_Vector3D>& points = model.points3d.append_slot();
    for (const RK_Vector3D& p : part.points) {
      const RK_Vector2D texture(p.x / kMeshSize + 0.5f + shift, p.y / kMeshSize + 0.5f - shift);
      annotation.append(texture);
      points.append(OnMesh(texture.x, texture.y));
    }
  }
  return model;
}

// The 3 by 3 rotation of the angles (degrees) in double precision, rows
// (cy·cz, cy·sz, −sy), (sx·sy·cz − cx·sz, sx·sy·sz + cx·cz, sx·cy),
// (cx·sy·cz + sx·sz, cx·sy·sz − sx·cz, cx·cy).
inline void DoubleRotation(const RK_Vector3D& degrees, double m[3][3]) {
  const double k = converter_fixture::kPi / 180.0;
  const double cx = std::cos(degrees.x * k), sx = std::sin(degrees.x * k);
  const double cy = std::cos(degrees.y * k), sy = std::sin(degrees.y * k);
  const double cz = std::cos(degrees.z * k), sz = std::sin(degrees.z * k);
  const double rows[3][3] = {{cy * cz, cy * sz, -sy},
                             {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                             {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[r][c] = rows[r][c];
  }
}

// A lifter with the grid mesh and one face pose per rotation.
inline void FillOnMeshLifter(RK_PoseLifter& lifter, const std::vector<RK_Vector3D>& rotations,
                             std::int32_t cells = kGridCells) {
  lifter.mesh = GridMesh(cells);
  for (std::size_t k = 0; k < rotations.size(); ++k) {
    lifter.pose_models.append(FacePoseModel(static_cast<std::int32_t>(k)));
    lifter.rotations.append(rotations[k]);
  }
}

}  // namespace lifter_mesh_fixture
