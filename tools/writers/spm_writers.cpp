#include "tools/writers/spm_writers.h"

#include "tools/writers/annotation_writers.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"

void rk_write(RK_OutStream& out, const RK_SPM& spm) {
  out.write_value(spm.version);
  rk_write(out, spm.annotations);
  rk_write(out, spm.indices);
  rk_write(out, spm.decompositions);
  out.write_value(spm.angle_min);
  out.write_value(spm.angle_max);
}
