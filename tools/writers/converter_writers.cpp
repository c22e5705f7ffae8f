#include "tools/writers/converter_writers.h"

#include "tools/writers/annotation_writers.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/posit_writers.h"
#include "tools/writers/shape_model_writers.h"

void rk_write(RK_OutStream& out, const RK_AnnoConverter& converter) {
  out.write_value(RK_AnnoConverter::kVersion);
  rk_write(out, converter.pose_estimator);
  rk_write(out, converter.second_estimator);
  rk_write(out, converter.templates);
  rk_write(out, converter.carried_table);
  rk_write(out, converter.output_template);
  rk_write(out, converter.carried_vector);
  rk_write(out, converter.shape_model);
}
