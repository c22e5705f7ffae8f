#pragma once
// FitErrorTrainer: the fit-error model (RK_FitErrorModel) of the model pack:
// an RK_PDBT of one output, boosted from the sampler's SampleValues at a
// fitted shape to that fit's error (ShapeError against the hand annotation,
// in outer-eye-corner distances). The model's own annotations are the
// cascade's mean model (FitError flattens the fitted shape in that layout)
// and its sampler the cascade's. The record is written from the boosted
// model and Score evaluates it as the library reads it back, so Score
// gives FitError bit for bit.
// Deterministic given the seed. Thread safety: none.

#include <cstdint>
#include <memory>
#include <vector>

#include "fit/RK_FitErrorModel.h"
#include "tools/model_pack/RegressorCascadeTrainer.h"

class FitErrorTrainer {
 public:
  // The record fields from the fitting cascade's mean model and sampler.
  explicit FitErrorTrainer(const RK_RegressorCascade& cascade);

  // Trains on `tracks` (fitted shapes on `faces`); false when the model
  // cannot be trained or written.
  bool Train(const std::vector<LandmarkFace>& faces, const std::vector<FitTrack>& tracks,
             const BoostSettings& settings, std::uint64_t seed, WorkerPool& pool, Progress* progress);

  // The trained model's score of the flat shape x on `image`, as FitError
  // computes it from the model.
  float Score(const RK_Array2D<unsigned char>& image, const RK_Vector& x) const;

  // The fit-error record with the trained regressor; false before training.
  bool Write(RK_OutStream& out) const;

 private:
  std::unique_ptr<RK_FitErrorModel> m_fields;
  std::unique_ptr<RK_PDBT> m_written;  // the boosted model, for the record
  std::unique_ptr<RK_VectorRegressor> m_regressor;  // as the library reads it
};
