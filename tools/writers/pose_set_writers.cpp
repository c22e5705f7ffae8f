#include "tools/writers/pose_set_writers.h"

#include "tools/writers/annotation_writers.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/image_writers.h"
#include "tools/writers/mesh_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/sampler_writers.h"
#include "tools/writers/shape_model3d_writers.h"
#include "tools/writers/spm_writers.h"

void rk_write(RK_OutStream& out, const RK_AnnoModel2D3D& model) {
  out.write_value(model.value);
  out.write_value(model.flag);
  rk_write(out, static_cast<const RK_AnnoModel2D&>(model));
  rk_write(out, model.points3d);
}

namespace {

// int32 count, then one Array record per table.
void WriteBarycentricTables(RK_OutStream& out, const RK_Array<RK_Array<RK_Barys>>& tables) {
  out.write_value(static_cast<std::int32_t>(tables.count()));
  for (std::uint32_t k = 0; k < tables.count(); ++k) rk_write(out, tables.block()[k]);
}

void WriteShapes(RK_OutStream& out, const RK_PoseLifter& lifter) {
  rk_write(out, lifter.PoseShapes());
  rk_write(out, lifter.ReferenceShape());
  rk_write(out, lifter.SecondPoseShapes());
  rk_write(out, lifter.SecondReferenceShape());
}

}  // namespace

bool rk_write_lifter(RK_OutStream& out, const RK_PoseLifter& lifter, std::int32_t version) {
  out.write_value(version);
  rk_write(out, lifter.pose_models);
  rk_write(out, lifter.rotations);
  if (!rk_write(out, lifter.mesh)) return false;
  rk_write(out, lifter.pose_images);
  if (version >= RK_PoseLifter::kBarysVersion) WriteBarycentricTables(out, lifter.barycentric_tables);
  if (version >= RK_PoseLifter::kImageIdsVersion) rk_write(out, lifter.pose_image_ids);
  if (version >= RK_PoseLifter::kShapesVersion) WriteShapes(out, lifter);
  return true;
}

bool rk_write(RK_OutStream& out, const RK_PoseLifter& lifter) { return rk_write_lifter(out, lifter, lifter.version); }

bool rk_write_pose_set(RK_OutStream& out, const RK_PoseSet& set, std::int32_t version, std::int32_t lifter_version) {
  out.write_value(version);
  if (!rk_write_lifter(out, set.lifter, lifter_version)) return false;
  rk_write(out, set.spm);
  if (!rk_write(out, set.shape_model) || !rk_write(out, set.head_mesh)) return false;
  rk_write(out, set.v1);
  rk_write(out, set.v2);
  if (!rk_write(out, set.model_images[0]) || !rk_write(out, set.model_images[1])) return false;
  for (const RK_Sampler2D& sampler : set.samplers) rk_write(out, sampler);
  if (!rk_write(out, set.model_images[2]) || !rk_write(out, set.model_images[3])) return false;
  rk_write(out, set.x1);
  rk_write(out, set.x2);
  if (version >= RK_PoseSet::kPairVersion) rk_write(out, set.parameter_pair);
  return true;
}

bool rk_write(RK_OutStream& out, const RK_PoseSet& set) {
  return rk_write_pose_set(out, set, set.version, set.lifter.version);
}
