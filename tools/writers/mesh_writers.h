#pragma once
// Writers for the head mesh records, mirroring the readers of pose/ one for
// one: polygon corners, polygons, materials, features and the mesh. The
// writers store what the objects hold without judging it, so tests can
// write meshes the reader refuses (out-of-range indices).

#include "pose/RK_Feature.h"
#include "pose/RK_Material.h"
#include "pose/RK_Mesh.h"
#include "pose/RK_Polygon.h"
#include "tools/writers/RK_OutStream.h"

// vertex, second and texture index as int32.
void rk_write(RK_OutStream& out, const RK_PolyVert& corner);
// int32 corner count, then the corners of the filled slots.
void rk_write(RK_OutStream& out, const RK_Polygon& polygon);
// version, the two scalars, the four flag bytes, the single flag byte, the
// integer, the four colours (vector records) and the 3-vector.
void rk_write(RK_OutStream& out, const RK_Material& material);
// number, visible byte, label, material, then the polygon indices.
void rk_write(RK_OutStream& out, const RK_Feature& feature);
// version, name, vertices, the second vector list, texture coordinates,
// polygons, features, the has-texture byte and, when it is not 0, the
// compressed texture image. False (the record incomplete) when the image
// cannot be written.
bool rk_write(RK_OutStream& out, const RK_Mesh& mesh);
