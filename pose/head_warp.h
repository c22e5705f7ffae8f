#pragma once
// WarpHead: the first stage of the head check. It warps the fitted face of
// the working grey image into the canonical face image through the last
// texture model of the head-check model, refuses a canonical image that is
// one flat value, and for a head turned beyond kMirrorYawDegrees mirrors
// the half that faced the camera onto the other half.
//
// The caller owns every argument; the mesh's last texture model keeps its
// scratch vectors between calls. Thread safety: none (one engine, one thread).

#include "core/RK_Array2D.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_AnnoModel2D.h"
#include "pose/RK_AutoMesh.h"

// Yaw (degrees) beyond which, strictly, one half of the face is mirrored.
constexpr float kMirrorYawDegrees = 30.0f;

// `rotation` is the pose rotation with every component negated; its second
// component is the yaw. `fitted` is the working annotation model, whose used
// flags the warp relabels. True when `output` is ready for the verifiers;
// false when the mesh has no texture model, the warp fails, or every pixel
// of the output equals its first (an empty output counts as such).
bool WarpHead(RK_AutoMesh& mesh, const RK_Array2D<unsigned char>& working, RK_AnnoModel2D& fitted,
              const RK_Vector3D& rotation, RK_Array2D<unsigned char>& output);
