#include "pose/RK_AutoMesh.h"

#include <utility>

RK_InStream* RK_AutoMesh::Read(RK_InStream& in) {
  texture_models.clear();
  if (!in.read_value(version) || !template_model.read(in) || !m_shape_model->Read(in) ||
      !texture_models.read(in)) {
    return nullptr;
  }
  Link();
  return &in;
}

void RK_AutoMesh::Link() {
  for (std::int32_t i = 0; i < texture_models.count(); ++i) texture_models[i].shape = m_shape_model.get();
}

void RK_AutoMesh::SetShapeModel(std::unique_ptr<RK_ShapeModel2D> model) {
  if (!model) return;
  m_shape_model = std::move(model);
  Link();
}
