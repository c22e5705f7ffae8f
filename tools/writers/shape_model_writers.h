#pragma once
// Writer for the 2-D shape model record, mirroring RK_ShapeModel2D::Read:
// version, template, model type, the statistical model's record (an empty
// RK_PCA when the shape model has none), the carried values, the mean shape,
// the carried point array and the two carried values.
#include "fit/RK_ShapeModel2D.h"
#include "tools/writers/RK_OutStream.h"

void rk_write(RK_OutStream& out, const RK_ShapeModel2D& model);
