#include "pose/RK_Feature.h"

RK_InStream* RK_Feature::read(RK_InStream& in) {
  if (!in.read_value(number) || !in.read_value(visible) || !label.read(in) || !material.read(in)) return nullptr;
  return RK_List<unsigned int>::read(in);
}
