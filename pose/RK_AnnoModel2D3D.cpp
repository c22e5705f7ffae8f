#include "pose/RK_AnnoModel2D3D.h"

RK_InStream* RK_AnnoModel2D3D::read(RK_InStream& in) {
  if (!in.read_value(value) || !in.read_value(flag) || !RK_AnnoModel2D::read(in)) return nullptr;
  return points3d.read(in);
}
