#pragma once
// RegressorCascadeTrainer: trains the landmark fitter (RK_RegressorCascade)
// of the model pack by gradient boosting, stage by stage, on shapes that
// start where the engine starts them and move as the trained stages move
// them.
// - fields: m_mean_model (the reduced mean shape, normalised over `frame`),
//   m_mean_vector (the same in pixels of `frame`), plain-sample features
//   (feature mode 0) through a ShapeSampler over the mean shape, m_step;
//   the samples' places on the mean shape (in its heights) go to the
//   booster, whose locality draws near pairs more often;
// - stage i: for every track (a face and its current flat shape in the
//   face's pixels), the sampler's SampleValues at the shape are the input
//   and (truth - shape) / (m_step * the shape's bounding-box diagonal) the
//   target: exactly what Refine adds, in the image's axes and in units of
//   the shape's size; an RK_PDBT is boosted on them, written in its compact
//   record and read back, and the read-back stage (quantised leaves and
//   all) moves every track as Refine would.
// So the shapes the later stages learn from are the ones the written
// cascade produces, and Apply/Refine here give the library's Refine bit for
// bit. Deterministic given the seed; parallel through the WorkerPool with
// results in fixed places. Thread safety: none.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Array2D.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_RegressorCascade.h"
#include "tools/model_pack/MeanFace3D.h"
#include "tools/model_pack/PdbtBooster.h"
#include "tools/writers/RK_OutStream.h"

// A training face: the engine's working grey picture (bottom row first), or
// a part of it, with the hand-annotated reduced shape in its pixels.
struct LandmarkFace {
  RK_Array2D<unsigned char> grey;
  RK_Vector truth;
  float normaliser = 1.0f;  // the outer-eye-corner distance, pixels
};

// A shape being fitted on face `face`: flat, pixels of that face's picture.
struct FitTrack {
  std::size_t face = 0;
  RK_Vector shape;
};

struct CascadeSettings {
  int stages = 10;
  int samples = 600;
  float sample_radius = 0.12f;  // of the mean shape's height, about a landmark
  float step = 1.0f;
  // From the first stage of the engine's later passes on, one more track
  // per face starts near the hand shape (moved by up to `settled` outer-eye
  // distances, turned and scaled a little): the later passes run those
  // stages again on shapes that have settled, which must stay put.
  float settled = 0.03f;
  // The last `eye_stages` stages fit the "RIGHT EYE" and "LEFT EYE" points
  // alone, from pixel pairs whose samples lie within the sample radius of
  // an eye point (the other points' targets are zero, so their leaves are
  // too), for eyes the whole-face stages may leave less exact, as they
  // choose their tests by the larger errors of the contour.
  int eye_stages = 0;
  BoostSettings boost;
  std::uint64_t seed = 1;
};

// The reduced layout of the mean face's frontal picture (normalised over
// its square frame), every annotation used: the cascade's mean model.
RK_AnnoModel2D ReducedMeanModel(const MeanFace3D& face);

// Mean distance between the points of two flat shapes over `normaliser`.
double ShapeError(const RK_Vector& a, const RK_Vector& b, float normaliser);

class RegressorCascadeTrainer {
 public:
  RegressorCascadeTrainer(const RK_AnnoModel2D& mean_model, const RK_Vector2D& frame, const CascadeSettings& settings);

  // The cascade's record fields (mean shape, sampler, step); no stages.
  const RK_RegressorCascade& fields() const { return *m_fields; }
  int stage_count() const { return static_cast<int>(m_stages.size()); }
  // The samples the eye stages draw their pairs from.
  std::size_t eye_sample_count() const { return m_eye_samples.size(); }

  // Trains settings.stages stages on `tracks`, which end where the trained
  // stages take them (the settled tracks appended). Returns the mean
  // ShapeError of the given tracks before the first stage and after each
  // stage; empty when there are no tracks or a stage cannot be trained or
  // written.
  std::vector<double> Train(const std::vector<LandmarkFace>& faces, std::vector<FitTrack>& tracks, WorkerPool& pool,
                            Progress* progress);

  // Stage i's update of the flat shape x over the bound grey picture, as
  // Refine makes it; `features` and `update` are scratch.
  void ApplyStage(int i, RK_Bilinear<unsigned char>& grey, RK_Vector& x, RK_Vector& features,
                  RK_Vector& update) const;
  // Refine without reset: stages `first` (the last alone when beyond it)
  // to the last on `model` over `image`.
  void Refine(const RK_Array2D<unsigned char>& image, RK_AnnoModel2D& model, std::uint32_t first) const;

  // The cascade record (version 2) with the trained stages.
  bool Write(RK_OutStream& out) const;

 private:
  void AddSettledTracks(const std::vector<LandmarkFace>& faces, std::vector<FitTrack>& tracks) const;
  bool TrainStage(int i, const std::vector<LandmarkFace>& faces, std::vector<FitTrack>& tracks, WorkerPool& pool,
                  Progress* progress);

  CascadeSettings m_settings;
  std::unique_ptr<RK_RegressorCascade> m_fields;
  // The boosted stages as written, and as the library reads them back
  // (the compact record quantises the leaves once; writing a read-back
  // stage again could move a value by one step, so the record is always
  // made from the boosted stage).
  std::vector<std::unique_ptr<RK_PDBT>> m_written;
  std::vector<std::unique_ptr<RK_VectorRegressor>> m_stages;
  // The eye stages' flat coordinates and pair pool.
  std::vector<int> m_eye_coords;
  std::vector<std::int32_t> m_eye_samples;
};

// The record of `regressor` read back as the library reads it: what the
// library will evaluate when that record is written. Null when it cannot
// be written or read.
std::unique_ptr<RK_VectorRegressor> ThroughRecord(const RK_VectorRegressor& regressor);

// The input rows (SampleValues of `sampler` at each track's shape) of the
// tracks, computed in parallel.
RowTable SampleRows(const RK_Sampler2D& sampler, const std::vector<LandmarkFace>& faces,
                    const std::vector<FitTrack>& tracks, WorkerPool& pool);
