// Load step 4 of RK_PoseLifter: the barycentric tables, rebuilt when a
// record does not carry one per rotation.

#include <iostream>

#include "core/RK_Matrix.h"
#include "core/RK_String.h"
#include "core/rotation_angles.h"
#include "pose/RK_Delauney.h"
#include "pose/RK_PoseLifter.h"
#include "pose/barycentric_rule.h"

namespace {

// v turned by `m` about `centre`: m·(v − centre) + centre.
RK_Vector2D TurnedXY(const RK_Matrix& m, const RK_Vector3D& centre, const RK_Vector3D& v) {
  const RK_Vector3D turned = m * (v - centre) + centre;
  return RK_Vector2D(turned.x, turned.y);
}

// The (x, y) of a pose's 3-D landmarks turned about `centre`, in annotation
// and point order.
void TurnedLandmarks(const RK_AnnoModel2D3D& pose, const RK_Matrix& m, const RK_Vector3D& centre,
                     RK_List<RK_Vector2D>& out) {
  out.clear();
  for (std::int32_t i = 0; i < pose.points3d.count(); ++i) {
    const RK_List<RK_Vector3D>& points = pose.points3d[i];
    for (std::int32_t j = 0; j < points.count(); ++j) out.append(TurnedXY(m, centre, points[j]));
  }
}

// The entry of one turned vertex among the landmark triangles.
RK_Barys Place(const RK_Vector2D& q, const RK_List<RK_Vector2D>& landmarks, const RK_List<RK_TRIANGLE>& triangles) {
  const rk_barycentric_hit hit = rk_locate(q, triangles.count(), [&](std::int32_t t, RK_Vector2D p[3]) {
    for (int c = 0; c < 3; ++c) p[c] = landmarks[triangles[t].index[c]];
    return true;
  });
  if (hit.triangle < 0) return RK_Barys();
  return RK_Barys(hit.weight[0], hit.weight[1], hit.weight[2], triangles[hit.triangle]);
}

}  // namespace

void RK_PoseLifter::RebuildBarycentricTables() {
  const std::int32_t poses = rotations.count();
  barycentric_tables.resize(0, poses - 1);
  const RK_Delauney delauney;
  RK_List<RK_Vector2D> landmarks;
  for (std::int32_t k = 0; k < poses && k < pose_models.count(); ++k) {
    std::cerr << k + 1 << "|" << poses << " Building barys for rotation: " << RK_String(rotations[k], 0).text()
              << "\n";
    const RK_Matrix m = MatrixFromAngles(rotations[k]);
    TurnedLandmarks(pose_models[k], m, mesh.box_centre, landmarks);
    RK_List<RK_TRIANGLE> triangles;
    delauney.Triangulate(landmarks, triangles);
    RK_Array<RK_Barys>& table = barycentric_tables[k];
    table.resize(0, mesh.vertices.count() - 1);
    for (std::int32_t v = 0; v < mesh.vertices.count(); ++v) {
      table[v] = Place(TurnedXY(m, mesh.box_centre, mesh.vertices[v]), landmarks, triangles);
    }
  }
}
