#pragma once
// Writers for the pose-set records, mirroring the readers of pose/ one for
// one: the 2-D/3-D pose model, the pose lifter and the pose set. The
// lifter and pose-set writers take the record version to write, so tests
// can write older records (fields a version lacks are left out); the
// writers store what the objects hold without judging it.

#include <cstdint>

#include "pose/RK_AnnoModel2D3D.h"
#include "pose/RK_PoseLifter.h"
#include "pose/RK_PoseSet.h"
#include "tools/writers/RK_OutStream.h"

// value, flag byte, the annotation model record, the 3-D point lists.
void rk_write(RK_OutStream& out, const RK_AnnoModel2D3D& model);

// The pose-lifter record of `version`: pose models, rotations, mesh, pose
// images; barycentric tables from version 2, pose image ids from 3, the
// four shapes from 4. False (the record incomplete) when the mesh's texture
// cannot be written.
bool rk_write_lifter(RK_OutStream& out, const RK_PoseLifter& lifter, std::int32_t version);
bool rk_write(RK_OutStream& out, const RK_PoseLifter& lifter);

// The pose-set record of `version` around a lifter record of
// `lifter_version`: the parameter pair only from version 2. The images are
// M1..M4 as held (model_images). False when an image cannot be written.
bool rk_write_pose_set(RK_OutStream& out, const RK_PoseSet& set, std::int32_t version, std::int32_t lifter_version);
bool rk_write(RK_OutStream& out, const RK_PoseSet& set);
