#include "tools/writers/numeric_writers.h"

#include "tools/writers/core_writers.h"

void rk_write(RK_OutStream& out, const RK_Vector& v) { rk_write(out, static_cast<const RK_Array<float>&>(v)); }

void rk_write(RK_OutStream& out, const RK_Matrix& m) { rk_write(out, static_cast<const RK_Array2D<float>&>(m)); }

void rk_write(RK_OutStream& out, const RK_SVD& svd) {
  out.write_value(svd.threshold);
  rk_write(out, svd.u);
  rk_write(out, svd.w);
  rk_write(out, svd.v);
}
