/*
 * Loads the stored head poses and tells which of them a fitted face or a rotation is nearest to.
 * Read takes the stored items, checks them and then runs the derivations in a fixed order: the
 * angles must be checked before the grid they size is built, and pose shapes are built only after
 * the texture polygon map their landmarks are lifted through. Every stored or set shape has to
 * pass ShapesFit, whose equal lengths let PoseIndex compare flat vectors without bounds tests.
 */
#include "pose/RK_PoseLifter.h"

#include <cmath>

#include "core/RK_Transform2D.h"

namespace {

// Sum of the distances between the first `points` points of two flat
// shapes, in single precision.
float DistanceSum(const RK_Vector& a, const RK_Vector& b, std::int32_t points) {
  float sum = 0.0f;
  for (std::int32_t p = 0; p < points; ++p) {
    const float dx = a[2 * p] - b[2 * p];
    const float dy = a[2 * p + 1] - b[2 * p + 1];
    sum += std::sqrt(dx * dx + dy * dy);
  }
  return sum;
}

}  // namespace

// A failed read keeps the members it has already replaced and leaves `version` as it was, so the
// lifter must not be used after a null result.
RK_InStream* RK_PoseLifter::Read(RK_InStream& in) {
  std::int32_t record_version = 0;
  if (!in.read_value(record_version) || !ReadStoredItems(in, record_version)) return nullptr;
  if (pose_models.count() != rotations.count() || !RotationsUsable()) return nullptr;
  BuildVertexListSets();
  BuildProjectedModels();
  BuildRotationGrid();
  const bool rebuild_barycentric = barycentric_tables.count() != static_cast<std::uint32_t>(rotations.count());
  const bool build_shapes = record_version < kShapesVersion;
  // Only the derivations that will really run are costed, so both flags are settled first. Nothing
  // expensive may start above this check.
  if (!DerivationsAffordable(rebuild_barycentric, build_shapes)) return nullptr;
  if (rebuild_barycentric) RebuildBarycentricTables();
  BuildTexturePolygonMap();
  if (build_shapes ? !BuildPoseShapes() : !ReadShapes(in)) return nullptr;
  version = kVersion;
  return &in;
}

bool RK_PoseLifter::ReadStoredItems(RK_InStream& in, std::int32_t record_version) {
  if (!pose_models.read(in) || !rotations.read(in) || !mesh.Read(in) || !pose_images.read(in)) return false;
  // Emptied first so that a version 1 record ends with no tables. Their count then differs from a
  // non-empty rotation table's, which makes Read rebuild them instead of keeping those of an
  // earlier load.
  barycentric_tables.resize(0, -1);
  if (record_version >= kBarysVersion && !ReadBarycentricTables(in)) return false;
  return ReadPoseImageIds(in, record_version);
}

// int32 count, then that many Array records.
bool RK_PoseLifter::ReadBarycentricTables(RK_InStream& in) {
  std::int32_t count = 0;
  if (!in.read_value(count) || !in.can_hold(count, RK_Array<RK_Barys>::kMinRecordBytes)) return false;
  // The upper bound is inclusive: a count of 0 gives (0, -1), an empty table.
  barycentric_tables.resize(0, count - 1);
  for (std::int32_t k = 0; k < count; ++k) {
    if (!barycentric_tables[k].read(in)) return false;
  }
  return true;
}

bool RK_PoseLifter::ReadPoseImageIds(RK_InStream& in, std::int32_t record_version) {
  if (record_version >= kImageIdsVersion) return pose_image_ids.read(in) != nullptr;
  pose_image_ids.clear();
  for (std::int32_t k = 0; k < pose_images.count(); ++k) pose_image_ids.append(static_cast<unsigned int>(k));
  return true;
}

bool RK_PoseLifter::RotationsUsable() const {
  for (std::int32_t k = 0; k < rotations.count(); ++k) {
    for (const float angle : {rotations[k].x, rotations[k].y, rotations[k].z}) {
      // Written as a negated comparison so that NaN, for which every comparison is false, is
      // refused along with infinities.
      if (!(std::fabs(angle) <= kMaxAngle)) return false;
    }
  }
  return true;
}

bool RK_PoseLifter::DerivationsAffordable(bool rebuild_barycentric, bool build_shapes) const {
  if (!rebuild_barycentric && !build_shapes) return true;
  // Vertices cost nothing when only the shapes are built, so the first limit then always passes.
  const std::int64_t vertices = rebuild_barycentric ? mesh.vertices.count() : 0;
  if (static_cast<std::int64_t>(rotations.count()) * vertices > kMaxBarycentricEntries) return false;
  std::int64_t work = 0;
  for (std::int32_t k = 0; k < pose_models.count(); ++k) {
    std::int64_t landmarks = 0;
    for (std::int32_t i = 0; i < pose_models[k].points3d.count(); ++i) landmarks += pose_models[k].points3d[i].count();
    for (std::int32_t i = 0; i < pose_models[k].count(); ++i) landmarks += pose_models[k][i].count();
    // With 3000 vertices and 100 landmarks (2-D and 3-D points together) a pose costs 3101 × 101 =
    // 313201, so 107 such poses fit under 2^25 and the 108th is refused. The added ones keep a
    // pose without landmarks from costing nothing.
    work += (vertices + landmarks + 1) * (landmarks + 1);
    if (work > kMaxDerivationWork) return false;
  }
  return true;
}

void RK_PoseLifter::AlignToReference(RK_Vector& shape, const RK_Vector& reference) {
  RK_Transform2D alignment;
  AlignToReference(shape, reference, alignment);
}

void RK_PoseLifter::AlignToReference(RK_Vector& shape, const RK_Vector& reference, RK_Transform2D& alignment) {
  // `alignment` then keeps its previous fit.
  if (shape.length() < 4) return;
  alignment.refit(shape, reference);
  alignment.apply(shape);
}

bool RK_PoseLifter::ReadShapes(RK_InStream& in) {
  // Read into locals, so a short record leaves the current four shapes untouched.
  RK_List<RK_Vector> pose_shapes, second_pose_shapes;
  RK_Vector reference_shape, second_reference_shape;
  if (!pose_shapes.read(in) || !reference_shape.read(in) || !second_pose_shapes.read(in) ||
      !second_reference_shape.read(in)) {
    return false;
  }
  return SetShapes(pose_shapes, reference_shape, second_pose_shapes, second_reference_shape);
}

bool RK_PoseLifter::SetShapes(const RK_List<RK_Vector>& pose_shapes, const RK_Vector& reference_shape,
                              const RK_List<RK_Vector>& second_pose_shapes, const RK_Vector& second_reference_shape) {
  if (!ShapesFit(pose_shapes, reference_shape)) return false;
  m_pose_shapes = pose_shapes;
  m_reference_shape = reference_shape;
  m_second_pose_shapes = second_pose_shapes;
  m_second_reference_shape = second_reference_shape;
  return true;
}

bool RK_PoseLifter::ShapesFit(const RK_List<RK_Vector>& pose_shapes, const RK_Vector& reference_shape) const {
  if (pose_shapes.count() != rotations.count()) return false;
  for (std::int32_t k = 0; k < pose_shapes.count(); ++k) {
    if (pose_shapes[k].length() != reference_shape.length()) return false;
  }
  return true;
}

std::uint32_t RK_PoseLifter::PoseIndex(const RK_Vector2D& image_size, const RK_AnnoModel2D& fitted) const {
  const std::int32_t n = m_reference_shape.length();
  const std::int32_t points = n / 2;
  // The match guarantees that the flattened face has as many points as every pose shape, which
  // DistanceSum relies on. A reference of 136 values needs exactly 68 used points.
  if (m_pose_shapes.count() == 0 || fitted.used_point_count() != points) return 0;
  RK_Vector& flat = m_pose_flat;
  fitted.flatten(image_size, flat, true, n);
  AlignToReference(flat, m_reference_shape, m_pose_alignment);
  std::uint32_t best_index = 0;
  float best = kLargest;
  for (std::int32_t k = 0; k < m_pose_shapes.count(); ++k) {
    const float sum = DistanceSum(flat, m_pose_shapes[k], points);
    // A NaN sum never compares as smaller, so a face that yields only such sums gets index 0.
    if (sum < best) {
      best = sum;
      best_index = static_cast<std::uint32_t>(k);
    }
  }
  return best_index;
}

std::uint32_t RK_PoseLifter::NearestRotation(const RK_Vector3D& target) const {
  std::uint32_t best_index = 0;
  float best = kLargest;
  for (std::int32_t k = 0; k < rotations.count(); ++k) {
    // Angles are compared as plain numbers without wrapping: for target (0, 0, 0), a rotation of
    // (350, 0, 0) is 350 away and loses to (20, 0, 0).
    const RK_Vector3D d = rotations[k] - target;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance < best) {
      best = distance;
      best_index = static_cast<std::uint32_t>(k);
    }
  }
  return best_index;
}
