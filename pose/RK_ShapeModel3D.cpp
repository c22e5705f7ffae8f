/*
 * Reads the shape model in record order, header, mesh and arrays, then the optional statistical
 * model, stopping at the first failure with earlier members already overwritten.
 */
#include "pose/RK_ShapeModel3D.h"

#include <utility>

#include "fit/RK_PCA.h"

RK_InStream* RK_ShapeModel3D::Read(RK_InStream& in) {
  if (!ReadHeader(in) || !mesh.Read(in) || !vector.read(in) || !indices.read(in) || !points.read(in)) return nullptr;
  if (!ReadStatModel(in)) return nullptr;
  // Set only now, since ReadHeader needs the stored version to decide whether a flag byte follows.
  version = kVersion;
  return &in;
}

RK_InStream* RK_ShapeModel3D::ReadHeader(RK_InStream& in) {
  if (!in.read_value(version)) return nullptr;
  flag = 1;
  if (version >= kFlagVersion && !in.read_value(flag)) return nullptr;
  if (!in.read_value(model_type)) return nullptr;
  for (std::int32_t& value : carried_ints) {
    if (!in.read_value(value)) return nullptr;
  }
  return in.read_value(carried_float) && in.read_value(carried_int) ? &in : nullptr;
}

RK_InStream* RK_ShapeModel3D::ReadStatModel(RK_InStream& in) {
  std::uint8_t has_model = 0;
  if (!in.read_value(has_model)) return nullptr;
  if (has_model == 0) {
    statistical_model.reset();
    return &in;
  }
  if (model_type != kPrincipalComponents) return nullptr;
  // Held locally, so a failed read leaves the previous statistical model in place.
  auto model = std::make_unique<RK_PCA>();
  if (!model->Read(in)) return nullptr;
  statistical_model = std::move(model);
  return &in;
}
