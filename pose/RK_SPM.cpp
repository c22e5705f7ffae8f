/*
 * Reads the record in stored order; a failure returns null without restoring earlier fields.
 */
#include "pose/RK_SPM.h"

RK_InStream* RK_SPM::Read(RK_InStream& in) {
  if (!in.read_value(version) || !annotations.read(in) || !indices.read(in) || !decompositions.read(in)) {
    return nullptr;
  }
  return in.read_value(angle_min) && in.read_value(angle_max) ? &in : nullptr;
}
