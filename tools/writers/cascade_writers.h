#pragma once
// Writers for the cascade record, mirroring RK_Cascade::read field by field:
// the header (leading word, stump byte, stage type, feature type, category
// count, window height then width), the counted stages, tree node counts,
// nodes (feature, left, right, threshold last), leaves and subsets, then the
// feature count, the evaluator's window, offset and normalisation rectangle,
// and the feature rectangles.

#include "detect/RK_Cascade.h"
#include "detect/RK_CascadeClassifier.h"
#include "tools/writers/RK_OutStream.h"

void rk_write(RK_OutStream& out, const RK_Cascade& cascade);
void rk_write(RK_OutStream& out, const RK_CascadeClassifier& classifier);
