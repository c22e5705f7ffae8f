/*
 * Trains a boosted regressor that predicts how far a fitted shape lies from the hand annotation,
 * then scores shapes with it and writes it out. The constructor takes the mean model and sampler
 * from the cascade, and Train adds the regressor in two forms, one for Write and one for Score.
 * Score needs a successful Train first.
 */
#include "tools/model_pack/FitErrorTrainer.h"

#include "tools/writers/fit_model_writers.h"

FitErrorTrainer::FitErrorTrainer(const RK_RegressorCascade& cascade) : m_fields(std::make_unique<RK_FitErrorModel>()) {
  // Assigns the annotation base part alone; the other fields are set one by one below.
  static_cast<RK_AnnoModel2D&>(*m_fields) = cascade.m_mean_model;
  m_fields->m_second_model = cascade.m_mean_model;
  m_fields->m_sampler = cascade.m_sampler;
  m_fields->m_n_coords = -1;
}

bool FitErrorTrainer::Train(const std::vector<LandmarkFace>& faces, const std::vector<FitTrack>& tracks,
                            const BoostSettings& settings, std::uint64_t seed, WorkerPool& pool, Progress* progress) {
  const RowTable inputs = SampleRows(m_fields->m_sampler, faces, tracks, pool);
  RowTable targets(tracks.size(), 1);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const LandmarkFace& face = faces[tracks[t].face];
    // Row t must describe the same track in both tables, since boosting pairs inputs and targets
    // by row.
    targets.row(t)[0] = static_cast<float>(ShapeError(tracks[t].shape, face.truth, face.normaliser));
  }
  m_written = BoostPdbt(inputs, targets, settings, seed, pool, progress);
  // When boosting fails both pointers end up null, so a failed second Train also drops the earlier
  // model.
  m_regressor = m_written ? ThroughRecord(*m_written) : nullptr;
  return m_regressor != nullptr;
}

float FitErrorTrainer::Score(const RK_Array2D<unsigned char>& image, const RK_Vector& x) const {
  RK_Bilinear<unsigned char> grey(image);
  RK_Vector values, score;
  m_fields->m_sampler.SampleValues(grey, x, values);
  m_regressor->Predict(score, values);
  return score[0];
}

bool FitErrorTrainer::Write(RK_OutStream& out) const {
  return m_regressor && rk_write_fit_error(out, *m_fields, *m_written);
}
