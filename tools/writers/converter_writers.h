#pragma once
// Writer for the annotation converter record, mirroring
// RK_AnnoConverter::Read: version, pose estimator, second estimator,
// template shapes, carried table, output template, carried vector and the
// output shape model.
#include "fit/RK_AnnoConverter.h"
#include "tools/writers/RK_OutStream.h"

void rk_write(RK_OutStream& out, const RK_AnnoConverter& converter);
