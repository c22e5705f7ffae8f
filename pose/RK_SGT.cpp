#include "pose/RK_SGT.h"

#include <algorithm>

#include "core/RK_Vector2D.h"

RK_InStream* RK_SGT::read(RK_InStream& in) {
  std::int32_t record_version = 0;
  if (!in.read_value(record_version) || !ReadVersion1Fields(in) || !ReadLaterFields(in, record_version)) {
    return nullptr;
  }
  version = kVersion;
  return &in;
}

bool RK_SGT::ReadVersion1Fields(RK_InStream& in) {
  return in.read_value(carried_pair[0]) && in.read_value(carried_pair[1]) && in.read_value(carried_value) &&
         sampler.read(in) && in.read_value(carried_sampler_value) && first_model.Read(in) &&
         in.read_value(carried_model_value) && carried_vectors[0].read(in) && carried_vectors[1].read(in) &&
         second_model.Read(in) && in.read_value(carried_second_model_value) && carried_matrices[0].read(in) &&
         carried_matrices[1].read(in) && decompositions[0].read(in);
}

// The second decomposition from version 2, the flag and the three values
// from version 3; what the record lacks goes back to its default.
bool RK_SGT::ReadLaterFields(RK_InStream& in, std::int32_t record_version) {
  decompositions[1] = RK_SVD();
  carried_flag = 0;
  std::fill(std::begin(carried_triple), std::end(carried_triple), 0);
  if (record_version < 2) return true;
  if (!decompositions[1].read(in)) return false;
  if (record_version < 3) return true;
  return in.read_value(carried_flag) && in.read_value(carried_triple[0]) && in.read_value(carried_triple[1]) &&
         in.read_value(carried_triple[2]);
}

bool RK_SGT::Warp(RK_Array2D<unsigned char>& output, const RK_Array2D<unsigned char>& working,
                  RK_AnnoModel2D& fitted, bool flip) {
  if (!shape) return false;
  // 1. Relabel the used flags from the shape model's template.
  fitted.copy_used_flags(shape->Template());
  // 2. The used points, in pixels of the working image.
  const RK_Vector2D size(static_cast<float>(working.cols()), static_cast<float>(working.rows()));
  fitted.flatten(size, m_landmarks, true, -1);
  if (sampler.max_landmark_index() >= m_landmarks.length() / 2) return false;
  // 3. One bilinear value per sample.
  m_grey.Bind(working);
  sampler.SampleValues(m_grey, m_landmarks, m_values);
  // 4. The raster, blank where no sample lands.
  output.resize(sampler.raster_rows, sampler.raster_cols);
  std::fill(output.block(), output.block() + output.count(), kBlank);
  sampler.Paint(m_values, output, flip);
  return true;
}
