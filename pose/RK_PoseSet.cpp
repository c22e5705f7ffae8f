/*
 * Loads the head model and derives its lookup tables. Read fills the members in record order and
 * then runs the load steps, each of which uses what was read before it: vertex classes come from
 * the head mesh, the pixel list from the resampled W2, and the estimators from the lifter's poses.
 * Index lists are checked against the mesh once, after which they are used as subscripts without
 * further tests.
 */
#include "pose/RK_PoseSet.h"

#include <algorithm>
#include <vector>

#include "image/grey_image.h"

RK_InStream* RK_PoseSet::Read(RK_InStream& in) {
  // BuildVertexClasses rebuilds these lists only when their count differs from the vertex count,
  // so lists left from an earlier mesh of equal size would otherwise be taken for the new one's.
  neighbour_lists.clear();
  std::int32_t record_version = 0;
  if (!in.read_value(record_version) || !lifter.Read(in) || !ReadMembers(in, record_version)) return nullptr;
  // Set before the load steps, so a failure in them returns null with the version already changed.
  version = kVersion;
  if (!BuildVertexClasses() || !SelectSampler(0)) return nullptr;
  BuildPoseEstimators();
  head_mesh.NeighbourLists(neighbour_lists);
  return &in;
}

bool RK_PoseSet::ReadMembers(RK_InStream& in, std::int32_t record_version) {
  if (!spm.Read(in) || !shape_model.Read(in) || !head_mesh.Read(in) || !v1.read(in) || !v2.read(in) ||
      !model_images[0].read(in) || !model_images[1].read(in)) {
    return false;
  }
  for (RK_Sampler2D& sampler : samplers) {
    if (!sampler.read(in)) return false;
  }
  return model_images[2].read(in) && model_images[3].read(in) && x1.read(in) && x2.read(in) &&
         ReadParameterPair(in, record_version);
}

bool RK_PoseSet::ReadParameterPair(RK_InStream& in, std::int32_t record_version) {
  // Assigned before the version test so that an older record does not keep the pair of an earlier
  // read.
  parameter_pair = RK_Vector2D(kDefaultPair[0], kDefaultPair[1]);
  return record_version < kPairVersion || parameter_pair.read(in) != nullptr;
}

bool RK_PoseSet::VerticesInRange(const RK_List<unsigned int>& list) const {
  const auto vertices = static_cast<unsigned int>(head_mesh.vertices.count());
  for (std::int32_t k = 0; k < list.count(); ++k) {
    if (list[k] >= vertices) return false;
  }
  return true;
}

bool RK_PoseSet::BuildVertexClasses() {
  if (!VerticesInRange(v1) || !VerticesInRange(v2)) return false;
  const std::int32_t n = head_mesh.vertices.count();
  if (neighbour_lists.count() != n) head_mesh.NeighbourLists(neighbour_lists);
  std::vector<bool> in_v2(static_cast<std::size_t>(n), false);
  for (std::int32_t k = 0; k < v2.count(); ++k) in_v2[v2[k]] = true;
  v3.clear();
  v4.clear();
  for (std::int32_t v = 0; v < n; ++v) {
    if (!in_v2[v]) {
      v3.append(static_cast<unsigned int>(v));
      continue;
    }
    const RK_List<unsigned int>& neighbours = neighbour_lists[v];
    for (std::int32_t k = 0; k < neighbours.count(); ++k) {
      // One entry per crossing edge, so repeats are intended. For a chain 0-1-2 with v2 = {1}, v3
      // becomes 0, 2 and v4 becomes 1, 1, 0, 2.
      if (!in_v2[neighbours[k]]) v4.append(static_cast<unsigned int>(v));
    }
  }
  // The vertices of v3 are exactly those outside v2.
  for (std::int32_t k = 0; k < v3.count(); ++k) {
    const RK_List<unsigned int>& neighbours = neighbour_lists[static_cast<std::int32_t>(v3[k])];
    for (std::int32_t j = 0; j < neighbours.count(); ++j) {
      if (in_v2[neighbours[j]]) v4.append(v3[k]);
    }
  }
  vertex_flags.resize(0, n - 1);
  std::fill(vertex_flags.block(), vertex_flags.block() + vertex_flags.count(), false);
  for (std::int32_t k = 0; k < v1.count(); ++k) vertex_flags[static_cast<std::int32_t>(v1[k])] = true;
  return true;
}

bool RK_PoseSet::SelectSampler(std::int32_t type) {
  const std::int32_t chosen = type >= 0 && type < kSamplerCount ? type : 0;
  const RK_Sampler2D& sampler = samplers[chosen];
  const std::int32_t rows = sampler.raster_rows, cols = sampler.raster_cols;
  // Negative sizes count as 0 and the product is taken in 64 bits, so it cannot overflow.
  const std::int64_t raster = static_cast<std::int64_t>(std::max(rows, 0)) * std::max(cols, 0);
  // Dividing the limit avoids a product that could overflow, and the test for a positive raster
  // avoids dividing by zero. A 256 × 256 raster leaves room for 2^24 / 65536 = 256 images, so up
  // to 251 pose images pass. This must stay ahead of the first assignment, since a refusal changes
  // nothing.
  if (raster > 0 && lifter.pose_images.count() + 5 > kMaxResampledPixels / raster) return false;
  sampler_type = chosen;
  current_sampler = &sampler;
  // W1 and W2 start again from M1 and M2 on every call, while the images resampled in place carry
  // over the result of the previous call.
  working_images[0] = model_images[0];
  working_images[1] = model_images[1];
  for (std::int32_t k = 0; k < lifter.pose_images.count(); ++k) ResampleGrey(lifter.pose_images[k], rows, cols);
  for (RK_Image* image : {&model_images[2], &model_images[3], &head_mesh.texture, &working_images[0], &working_images[1]}) {
    image->Resample(rows, cols, false);
  }
  // Has to follow the resampling, because the positions refer to W2 at its new size.
  RebuildPixelList();
  return true;
}

// Row-major positions from 0 over W2's own bounds, built in one block.
void RK_PoseSet::RebuildPixelList() {
  const RK_Image& w2 = working_images[1];
  const std::int32_t size = static_cast<std::int32_t>(w2.count());
  const RK_Colour* pixels = w2.block();
  const std::int32_t marked =
      static_cast<std::int32_t>(std::count_if(pixels, pixels + size, [](const RK_Colour& p) { return p.c[0] != 0; }));
  pixel_list = RK_List<unsigned int>(marked);
  for (std::int32_t k = 0; k < size; ++k) {
    if (pixels[k].c[0] != 0) pixel_list.append(static_cast<unsigned int>(k));
  }
}

void RK_PoseSet::BuildPoseEstimators() {
  FillEstimator(frontal_estimator, RK_Vector3D(0.0f, 0.0f, 0.0f));
  estimator_grid.clear();
  for (const float y : kGridY) {
    // Entries lie row by row: y = 30 with x = 20 is entry 1 × 3 + 2 = 5.
    for (const float x : kGridX) FillEstimator(estimator_grid.append_slot(), RK_Vector3D(x, y, 0.0f));
  }
}

// The 3-D points of the first kEstimatorAnnotations annotations of the pose
// nearest to `rotation`, less their centroid; none without poses.
void RK_PoseSet::FillEstimator(RK_POSIT& estimator, const RK_Vector3D& rotation) const {
  RK_List<RK_Vector3D> points;
  const auto nearest = static_cast<std::int32_t>(lifter.NearestRotation(rotation));
  // NearestRotation also returns 0 for an empty table, so the index is tested before use.
  if (nearest < lifter.pose_models.count()) {
    const RK_AnnoModel2D3D& pose = lifter.pose_models[nearest];
    // The limit counts annotations, not points; each one adds all its points.
    for (std::int32_t i = 0; i < pose.points3d.count() && i < kEstimatorAnnotations; ++i) {
      for (std::int32_t j = 0; j < pose.points3d[i].count(); ++j) points.append(pose.points3d[i][j]);
    }
  }
  RK_Vector3D centroid;
  for (std::int32_t k = 0; k < points.count(); ++k) centroid = centroid + points[k];
  // Without points the division is skipped and the estimator receives an empty list.
  if (points.count() > 0) centroid = centroid / static_cast<float>(points.count());
  for (std::int32_t k = 0; k < points.count(); ++k) points[k] = points[k] - centroid;
  estimator.SetObjectPoints(points);
}
