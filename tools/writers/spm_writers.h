#pragma once
// Writer for the SPM record, mirroring RK_SPM::Read: version, the indexed
// annotation model, the index array, the decompositions and the first two
// angle values.

#include "pose/RK_SPM.h"
#include "tools/writers/RK_OutStream.h"

void rk_write(RK_OutStream& out, const RK_SPM& spm);
