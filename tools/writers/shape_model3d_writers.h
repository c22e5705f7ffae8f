#pragma once
// Writer for the RK_ShapeModel3D record, mirroring RK_ShapeModel3D::Read:
// the version, the flag byte only from version 2, model type, the carried
// values, the mesh, the vector, the index and point arrays, the has-model
// byte and the RK_PCA record when there is a model. Writing the object's own
// version lets tests write version 1 records.

#include "pose/RK_ShapeModel3D.h"
#include "tools/writers/RK_OutStream.h"

// False (the record incomplete) when the mesh's texture cannot be written or
// the statistical model is not an RK_PCA.
bool rk_write(RK_OutStream& out, const RK_ShapeModel3D& model);
