#include "fit/RK_RegressorCascade.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/RK_String.h"
#include "fit/RK_FlatBox.h"
#include "fit/RK_LS.h"
#include "fit/ReadRegressor.h"
#include "fit/fit_load_checks.h"

namespace {

RK_Vector2D FrameSize(const RK_Array2D<unsigned char>& image) {
  return RK_Vector2D(static_cast<float>(image.cols()), static_cast<float>(image.rows()));
}

bool AllFinite(const RK_Vector& v) {
  for (std::int32_t i = 0; i < v.length(); ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

}  // namespace

RK_InStream* RK_RegressorCascade::Read(RK_InStream& in) {
  Clear();
  if (ReadFields(in) && ReadStages(in) && consistent()) return &in;
  Clear();
  return nullptr;
}

RK_InStream* RK_RegressorCascade::ReadFields(RK_InStream& in) {
  if (!in.read_value(m_version) || m_version < 1 || !in.read_value(m_feature_mode) ||
      !in.read_value(m_regressor_kind) || !in.read(m_carried_a, sizeof m_carried_a) || !in.read_value(m_n_coords) ||
      !in.read(m_carried_b, sizeof m_carried_b) || !in.read_value(m_carried_c) || !in.read_value(m_step)) {
    return nullptr;
  }
  if (!RK_AnnoModel2D::read(in) || !m_mean_model.read(in) || !m_mean_vector.read(in) || !m_sampler.read(in)) {
    return nullptr;
  }
  if (m_version >= 2 && !m_index_lists.read(in)) return nullptr;
  m_version = std::min(m_version, kNewestVersion);
  return &in;
}

// ReadRegressor's message is not needed here: the failure is the cascade's.
bool RK_RegressorCascade::ReadStages(RK_InStream& in) {
  std::int32_t count = 0;
  if (!in.read_value(count) || !in.can_hold(count, kMinStageBytes)) return false;
  m_stages.reserve(static_cast<std::size_t>(count));
  RK_String error;
  for (std::int32_t i = 0; i < count; ++i) {
    std::unique_ptr<RK_VectorRegressor> stage = ReadRegressor(in, error);
    if (!stage) return false;
    m_stages.push_back(std::move(stage));
  }
  return true;
}

// The one place where the parts of a read record are checked against each
// other; it also derives m_flat_length and m_use_surf.
bool RK_RegressorCascade::consistent() {
  m_flat_length = rk_flat_length(m_n_coords, m_mean_model);
  if (m_flat_length < 0 || !MeanVectorFits() || !std::isfinite(m_step)) return false;
  const RK_VectorRegressor* first = m_stages.empty() ? nullptr : m_stages.front().get();
  m_use_surf = m_regressor_kind == kLinearStages && first && first->type_code() == RK_VectorRegressor::kLS &&
               static_cast<const RK_LS*>(first)->m_type == RK_LS::kSurf;
  if (!m_use_surf && !rk_sampler_fits(m_sampler, m_flat_length)) return false;
  const std::int32_t features = FeatureLength();
  if (features < 0) return false;
  for (const std::unique_ptr<RK_VectorRegressor>& stage : m_stages) {
    if (!rk_regressor_fits(*stage, features, m_flat_length)) return false;
  }
  return true;
}

// MeanShape divides by the mean shape's height and moves every point.
bool RK_RegressorCascade::MeanVectorFits() const {
  if (m_mean_vector.length() < m_flat_length || !AllFinite(m_mean_vector)) return false;
  return m_mean_vector.length() < 2 || RK_FlatBox(m_mean_vector).height() > 0.0f;
}

// SURF: 64 values per point of the flat shape; -1 when that overflows.
std::int32_t RK_RegressorCascade::FeatureLength() const {
  if (!m_use_surf) return m_sampler.sample_count();
  const std::int64_t length = std::int64_t{RK_SurfExtractor::kDescriptorLength} * (m_flat_length / 2);
  return length <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(length) : -1;
}

void RK_RegressorCascade::Clear() {
  RK_AnnoModel2D::clear();
  code = 1;
  m_version = kNewestVersion;
  m_feature_mode = 0;
  std::fill(std::begin(m_carried_a), std::end(m_carried_a), 0);
  m_regressor_kind = 0;
  m_mean_vector.resize(0);
  m_mean_model.clear();
  m_mean_model.code = 1;
  m_sampler = RK_Sampler2D();
  m_index_lists = RK_IndexListModel();
  m_n_coords = -1;
  std::fill(std::begin(m_carried_b), std::end(m_carried_b), 0);
  m_step = 0.25f;
  m_carried_c = 128;
  m_use_surf = false;
  m_stages.clear();
  m_flat_length = 0;
}

RK_AnnoModel2D RK_RegressorCascade::MeanShape(const RK_Vector2D& frame, float scale) const {
  RK_AnnoModel2D shape;
  MeanShape(frame, scale, shape);
  return shape;
}

void RK_RegressorCascade::MeanShape(const RK_Vector2D& frame, float scale, RK_AnnoModel2D& shape) const {
  // 1. The trained mean shape.
  RK_Vector v = m_mean_vector;
  // 2. Its bounding box.
  const RK_FlatBox box(v);
  const RK_Vector2D c = box.centre();
  // 3. The factor that makes it scale times the frame height tall.
  const float f = frame.y * scale / box.height();
  // 4. Scaled about its centre into the middle of the frame.
  for (std::int32_t k = 0; k + 1 < v.length(); k += 2) {
    v[k] = (v[k] - c.x) * f + 0.5f * frame.x;
    v[k + 1] = (v[k + 1] - c.y) * f + 0.5f * frame.y;
  }
  // 5. Written into a copy of the mean model.
  shape = m_mean_model;
  shape.unflatten(frame, v, true);
}

void RK_RegressorCascade::Refine(const RK_Array2D<unsigned char>& image, RK_AnnoModel2D& model, bool reset,
                                 std::uint32_t first) {
  // 1. The integral image or the grey sampler, once for all stages.
  BindImage(image);
  // 2. Optionally start again from the mean model.
  if (reset) model = m_mean_model;
  // 3. The flat shape in pixels.
  const RK_Vector2D frame = FrameSize(image);
  model.flatten(frame, m_shape, true, m_flat_length);
  // 4. A first stage beyond the last runs the last alone.
  const std::int32_t n = stage_count();
  const std::int32_t start = first < static_cast<std::uint32_t>(n) ? static_cast<std::int32_t>(first) : n - 1;
  // 5. The stages.
  for (std::int32_t i = std::max(start, 0); i < n; ++i) RunStage(i);
  // 6. Back into the model.
  model.unflatten(frame, m_shape, true);
}

void RK_RegressorCascade::BindImage(const RK_Array2D<unsigned char>& image) {
  if (m_use_surf) {
    m_integral.Build(image);
  } else {
    m_grey.Bind(image);
  }
}

void RK_RegressorCascade::SampleFeatures() {
  if (m_use_surf) {
    m_features.resize(FeatureLength());
    m_surf.Describe(m_integral, m_shape, m_features.block());
  } else if (m_feature_mode == kCodeFeatures) {
    m_sampler.SampleCodes(m_grey, m_shape, m_features);
  } else {
    m_sampler.SampleValues(m_grey, m_shape, m_features);
  }
}

// The stage's output has one value per flat coordinate (checked at reading).
void RK_RegressorCascade::RunStage(std::int32_t i) {
  // 5.1 Features around the current shape.
  SampleFeatures();
  // 5.2 The damped correction.
  m_stages[static_cast<std::size_t>(i)]->Predict(m_update, m_features);
  m_update *= m_step;
  // 5.3 The shape's size before this update.
  const float size = RK_FlatBox(m_shape).diagonal();
  // 5.4 The update, in units of that size.
  for (std::int32_t k = 0; k < m_shape.length(); ++k) m_shape[k] += m_update[k] * size;
}
