#pragma once
// Writers for the head-check model records, mirroring RK_SGT::read and
// RK_AutoMesh::Read: the texture model (version, the carried pair, the
// carried value, the sampler, the statistical models, vectors, matrices and
// decompositions, then what versions 2 and 3 add) and the mesh (version,
// template, shape model, counted texture models).

#include <cstdint>

#include "pose/RK_AutoMesh.h"
#include "pose/RK_SGT.h"
#include "tools/writers/RK_OutStream.h"

// The record a texture model of `version` would have: the second
// decomposition only from version 2, the flag and three values only from
// version 3.
void rk_write_sgt(RK_OutStream& out, const RK_SGT& sgt, std::int32_t version);
// The record at the current version (3).
void rk_write(RK_OutStream& out, const RK_SGT& sgt);
void rk_write(RK_OutStream& out, const RK_AutoMesh& mesh);
