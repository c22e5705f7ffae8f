#include "tools/writers/shape_model3d_writers.h"

#include <cstdint>

#include "fit/RK_PCA.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/mesh_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/stat_model_writers.h"

namespace {

void write_header(RK_OutStream& out, const RK_ShapeModel3D& model) {
  out.write_value(model.version);
  if (model.version >= RK_ShapeModel3D::kFlagVersion) out.write_value(model.flag);
  out.write_value(model.model_type);
  for (std::int32_t value : model.carried_ints) out.write_value(value);
  out.write_value(model.carried_float);
  out.write_value(model.carried_int);
}

bool write_stat_model(RK_OutStream& out, const RK_StatModel* model) {
  out.write_value(model != nullptr);
  if (!model) return true;
  const RK_PCA* pca = dynamic_cast<const RK_PCA*>(model);
  if (!pca) return false;
  rk_write(out, *pca);
  return true;
}

}  // namespace

bool rk_write(RK_OutStream& out, const RK_ShapeModel3D& model) {
  write_header(out, model);
  if (!rk_write(out, model.mesh)) return false;
  rk_write(out, model.vector);
  rk_write(out, model.indices);
  rk_write(out, model.points);
  return write_stat_model(out, model.statistical_model.get());
}
