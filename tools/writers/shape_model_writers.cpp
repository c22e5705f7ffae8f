#include "tools/writers/shape_model_writers.h"

#include "fit/RK_PCA.h"
#include "tools/writers/annotation_writers.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/stat_model_writers.h"

void rk_write(RK_OutStream& out, const RK_ShapeModel2D& model) {
  out.write_value(model.version);
  rk_write(out, model.Template());
  out.write_value(model.model_type);
  const RK_PCA empty;
  const auto* pca = dynamic_cast<const RK_PCA*>(model.StatModel());
  rk_write(out, pca ? *pca : empty);
  for (std::int32_t value : model.carried_ints) out.write_value(value);
  out.write_value(model.carried_percent);
  out.write_value(model.carried_modes);
  rk_write(out, model.mean_shape);
  rk_write(out, model.carried_points);
  for (std::int32_t value : model.carried_pair) out.write_value(value);
}
