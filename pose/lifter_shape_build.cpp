// Load step 6 of RK_PoseLifter: the pose shapes and reference shapes of
// records older than version 4, built by lifting each pose's landmarks onto
// the lifter mesh and projecting them with the renderer; and that
// projection of a pose's landmarks.

#include <cstdio>

#include "core/rk_round.h"
#include "pose/RK_PoseLifter.h"
#include "pose/RK_RenderDIB.h"
#include "pose/barycentric_rule.h"

namespace {

constexpr float kFrame = static_cast<float>(RK_PoseLifter::kShapeFrame);

// The flat vector of the used annotations in the frame, at the length the
// model gives.
RK_Vector FlatInFrame(const RK_AnnoModel2D& model) {
  RK_Vector flat;
  model.flatten(RK_Vector2D(kFrame, kFrame), flat, true, -1);
  return flat;
}

// The shape of `projected` in the make_face_x layout, and its second form
// in the reduce_to_face_x layout.
void LayoutShapes(RK_AnnoModel2D projected, RK_Vector& shape, RK_Vector& second) {
  projected.make_face_x();
  shape = FlatInFrame(projected);
  projected.reduce_to_face_x();
  second = FlatInFrame(projected);
}

// Triangle `t` of a polygon split into consecutive corners (0, 1, 2),
// (1, 2, 3), ...: texture positions times `size`; false when a corner has no
// vertex or texture coordinate.
bool PolygonTriangle(const RK_Mesh& mesh, const RK_Polygon& polygon, std::int32_t t, const RK_Vector2D& size,
                     RK_Vector2D p[3]) {
  for (int c = 0; c < 3; ++c) {
    const RK_PolyVert& corner = polygon.corners[t + c];
    if (corner.vertex < 0 || corner.texture < 0) return false;
    const RK_Vector2D& coord = mesh.texture_coords[corner.texture];
    p[c] = RK_Vector2D(coord.x * size.x, coord.y * size.y);
  }
  return true;
}

// The label of a rotation: "Y", the second component rounded, "_X", the
// first rounded.
void PrintProgress(std::int32_t k, std::int32_t poses, const RK_Vector3D& rotation) {
  std::printf("%d|%d) Y%d_X%d          \r", k + 1, poses, rk_round(rotation.y), rk_round(rotation.x));
}

}  // namespace

RK_Vector3D RK_PoseLifter::LiftedPoint(const RK_Vector2D& texture_point, const RK_Vector3D& stored) const {
  const int row = rk_round(texture_point.y * kMapSize);
  const int col = rk_round(texture_point.x * kMapSize);
  if (row < 0 || row >= kMapSize || col < 0 || col >= kMapSize) return stored;
  const int index = texture_polygon_map[row][col];
  if (index < 0 || index >= mesh.polygons.count()) return stored;
  const RK_Polygon& polygon = mesh.polygons[index];
  const RK_Vector2D size = mesh.has_texture != 0 && !mesh.texture.empty()
                               ? RK_Vector2D(static_cast<float>(mesh.texture.cols()), static_cast<float>(mesh.texture.rows()))
                               : RK_Vector2D(kFrame, kFrame);
  const RK_Vector2D q(texture_point.x * size.x, texture_point.y * size.y);
  const rk_barycentric_hit hit = rk_locate(q, polygon.count - 2, [&](std::int32_t t, RK_Vector2D p[3]) {
    return PolygonTriangle(mesh, polygon, t, size, p);
  });
  if (hit.triangle < 0) return stored;
  RK_Vector3D lifted(0.0f, 0.0f, 0.0f);
  for (int c = 0; c < 3; ++c) {
    const RK_Vector3D& v = mesh.vertices[polygon.corners[hit.triangle + c].vertex];
    lifted = lifted + RK_Vector3D(hit.weight[c] * v.x, hit.weight[c] * v.y, hit.weight[c] * v.z);
  }
  return lifted;
}

void RK_PoseLifter::ProjectLandmarks(std::int32_t pose, const RK_RenderDIB& renderer, RK_AnnoModel2D& projected) {
  if (texture_polygon_map.empty()) BuildTexturePolygonMap();
  const RK_AnnoModel2D3D& model = pose_models[pose];
  projected = model;
  for (std::int32_t i = 0; i < projected.count() && i < model.points3d.count(); ++i) {
    RK_Annotation2D& annotation = projected[i];
    const RK_List<RK_Vector3D>& points = model.points3d[i];
    const bool lift = annotation.count() == points.count();
    for (std::int32_t j = 0; j < annotation.count() && j < points.count(); ++j) {
      const RK_Vector3D point = lift ? LiftedPoint(annotation[j], points[j]) : points[j];
      const RK_Vector2D window = renderer.Project(point);
      annotation[j] = RK_Vector2D(window.x / kFrame, window.y / kFrame);
    }
  }
}

bool RK_PoseLifter::BuildPoseShapes() {
  std::printf("Building corresponding posit lists:...\n");
  RK_RenderDIB renderer;
  renderer.Start(kShapeFrame, kShapeFrame, RK_Vector3D(1.0f, 1.0f, 1.0f));
  RK_Mesh white = mesh;
  white.Whiten();
  renderer.Frame(white, 1.0f);

  RK_List<RK_Vector> shapes, second_shapes;
  RK_Vector reference, second_reference;
  RK_AnnoModel2D projected;
  if (pose_models.count() > 0) {
    ProjectLandmarks(static_cast<std::int32_t>(NearestRotation(RK_Vector3D(0.0f, 0.0f, 0.0f))), renderer, projected);
    LayoutShapes(projected, reference, second_reference);
  }
  const std::int32_t poses = rotations.count();
  for (std::int32_t k = 0; k < poses && k < pose_models.count(); ++k) {
    PrintProgress(k, poses, rotations[k]);
    renderer.rotation = -rotations[k];
    ProjectLandmarks(k, renderer, projected);
    LayoutShapes(projected, shapes.append_slot(), second_shapes.append_slot());
    AlignToReference(shapes[k], reference);
    AlignToReference(second_shapes[k], second_reference);
  }
  std::fflush(stdout);
  return SetShapes(shapes, reference, second_shapes, second_reference);
}
