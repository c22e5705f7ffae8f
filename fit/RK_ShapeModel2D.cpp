#include "fit/RK_ShapeModel2D.h"

#include <cmath>
#include <iostream>

#include "core/RK_Record.h"
#include "core/RK_Transform2D.h"
#include "fit/RK_PCA.h"

namespace {

// p ← rotationᵀ · (p − translation) / scale for every point of x.
void into_model_frame(const RK_Transform2D& frame, RK_Vector& x) {
  const RK_Matrix& r = frame.rotation;
  for (std::int32_t i = 0; i + 1 < x.length(); i += 2) {
    const float dx = x[i] - frame.translation.x;
    const float dy = x[i + 1] - frame.translation.y;
    x[i] = (r[0][0] * dx + r[1][0] * dy) / frame.scale;
    x[i + 1] = (r[0][1] * dx + r[1][1] * dy) / frame.scale;
  }
}

bool all_finite(const RK_Vector& v) {
  for (std::int32_t i = 0; i < v.length(); ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

}  // namespace

RK_InStream* RK_ShapeModel2D::Read(RK_InStream& in) {
  if (!in.read_value(version) || !m_template->read(in) || !in.read_value(model_type)) return nullptr;
  if (model_type != kPrincipalComponents) {
    std::cerr << kModelTypeError << model_type << kModelTypeErrorEnd;
    return nullptr;
  }
  auto model = std::make_unique<RK_PCA>();
  if (!model->Read(in)) return nullptr;
  m_model = std::move(model);
  for (std::int32_t& value : carried_ints) {
    if (!in.read_value(value)) return nullptr;
  }
  if (!in.read_value(carried_percent) || !in.read_value(carried_modes) || !mean_shape.read(in) ||
      !carried_points.read(in) || !in.read_value(carried_pair[0]) || !in.read_value(carried_pair[1])) {
    return nullptr;
  }
  layout = m_template->face_layout();
  return Consistent() ? &in : nullptr;
}

bool RK_ShapeModel2D::Consistent() const {
  return mean_shape.length() % 2 == 0 && mean_shape.length() == m_model->GetMean().length() && all_finite(mean_shape);
}

void RK_ShapeModel2D::Fit(RK_Vector& x, int mode) const {
  if (!m_model || x.length() != mean_shape.length()) return;
  if (!m_frame.refit(mean_shape, x) || !(m_frame.scale > 0.0f) || !std::isfinite(m_frame.scale)) return;
  into_model_frame(m_frame, x);
  m_model->ProjectLimited(m_b, x, mode);
  m_model->BackProject(m_b, x);
  m_frame.apply(x);
}
