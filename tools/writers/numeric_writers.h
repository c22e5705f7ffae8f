#pragma once
// Writers for the numeric records, mirroring their readers: RK_Vector (the
// Array record of floats), RK_Matrix (the Array2D record of floats) and
// RK_SVD (threshold, u, w, v).

#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_Vector.h"
#include "tools/writers/RK_OutStream.h"

void rk_write(RK_OutStream& out, const RK_Vector& v);
void rk_write(RK_OutStream& out, const RK_Matrix& m);
void rk_write(RK_OutStream& out, const RK_SVD& svd);
