#include "tools/writers/head_check_writers.h"

#include "tools/writers/annotation_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/sampler_writers.h"
#include "tools/writers/shape_model_writers.h"
#include "tools/writers/stat_model_writers.h"

void rk_write_sgt(RK_OutStream& out, const RK_SGT& sgt, std::int32_t version) {
  out.write_value(version);
  out.write_value(sgt.carried_pair[0]);
  out.write_value(sgt.carried_pair[1]);
  out.write_value(sgt.carried_value);
  rk_write(out, sgt.sampler);
  out.write_value(sgt.carried_sampler_value);
  rk_write(out, sgt.first_model);
  out.write_value(sgt.carried_model_value);
  rk_write(out, sgt.carried_vectors[0]);
  rk_write(out, sgt.carried_vectors[1]);
  rk_write(out, sgt.second_model);
  out.write_value(sgt.carried_second_model_value);
  rk_write(out, sgt.carried_matrices[0]);
  rk_write(out, sgt.carried_matrices[1]);
  rk_write(out, sgt.decompositions[0]);
  if (version < 2) return;
  rk_write(out, sgt.decompositions[1]);
  if (version < 3) return;
  out.write_value(sgt.carried_flag);
  for (std::int32_t value : sgt.carried_triple) out.write_value(value);
}

void rk_write(RK_OutStream& out, const RK_SGT& sgt) { rk_write_sgt(out, sgt, RK_SGT::kVersion); }

void rk_write(RK_OutStream& out, const RK_AutoMesh& mesh) {
  out.write_value(mesh.version);
  rk_write(out, mesh.template_model);
  rk_write(out, mesh.ShapeModel());
  out.write_value(mesh.texture_models.count());
  for (std::int32_t i = 0; i < mesh.texture_models.count(); ++i) rk_write(out, mesh.texture_models[i]);
}
