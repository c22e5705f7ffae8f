/*
 * Fits landmark shapes in stages, each a boosted tree model that predicts a correction from grey
 * samples taken at the current shape. The constructor prepares the mean shape, the sampler and the
 * eye subsets; Train then runs TrainStage in a loop, which samples, boosts, stores the stage and
 * moves the tracks. The tracks carry the state from one stage to the next, so the stages have to
 * be trained in order. Training and Refine share ApplyStage, which keeps their arithmetic the
 * same. Write emits the boosted stages, whereas ApplyStage evaluates their read-back copies.
 */
#include "tools/model_pack/RegressorCascadeTrainer.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/RK_InStream.h"
#include "core/RK_String.h"
#include "engine/pipeline_geometry.h"
#include "fit/ReadRegressor.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/ShapeSampler.h"
#include "tools/writers/fit_model_writers.h"
#include "tools/writers/regressor_writers.h"

namespace {

RK_Vector2D FrameOf(const RK_Array2D<unsigned char>& image) {
  return RK_Vector2D(static_cast<float>(image.cols()), static_cast<float>(image.rows()));
}

// Over the first `count` tracks.
double MeanError(const std::vector<LandmarkFace>& faces, const std::vector<FitTrack>& tracks, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sum += ShapeError(tracks[i].shape, faces[tracks[i].face].truth, faces[tracks[i].face].normaliser);
  }
  return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

bool IsEye(const RK_Annotation2D& annotation) {
  return annotation.label == "RIGHT EYE" || annotation.label == "LEFT EYE";
}

// The flat coordinates (x and y) of the eye points of the used annotations.
std::vector<int> EyeCoords(const RK_AnnoModel2D& model) {
  std::vector<int> coords;
  int k = 0;
  for (std::int32_t a = 0; a < model.count(); ++a) {
    if (!model[a].used) continue;
    // The continue still runs k += 2, so k counts the points of every used annotation and not just
    // the eyes. After one used annotation of nine points, the next one starts at coordinates 18
    // and 19.
    for (std::int32_t p = 0; p < model[a].count(); ++p, k += 2) {
      if (!IsEye(model[a])) continue;
      coords.push_back(k);
      coords.push_back(k + 1);
    }
  }
  return coords;
}

// The samples (placed at `positions`, in the flat shape's heights) within
// `radius` heights of an eye point of `shape`.
std::vector<std::int32_t> SamplesNear(const std::vector<RK_Vector2D>& positions, const RK_Vector& shape,
                                      const std::vector<int>& eye_coords, float radius) {
  std::vector<std::int32_t> near;
  const float height = FlatHeight(shape);
  for (std::size_t j = 0; j < positions.size(); ++j) {
    for (std::size_t c = 0; c < eye_coords.size(); c += 2) {
      // The positions are already in heights, so the shape's pixels are divided by its height
      // before the two are compared.
      const float dx = positions[j].x - shape[eye_coords[c]] / height;
      const float dy = positions[j].y - shape[eye_coords[c + 1]] / height;
      if (std::hypot(dx, dy) > radius) continue;
      near.push_back(static_cast<std::int32_t>(j));
      // One eye point in range is enough; stopping here lists a sample once even when it lies near
      // several.
      break;
    }
  }
  return near;
}

}  // namespace

RK_AnnoModel2D ReducedMeanModel(const MeanFace3D& face) {
  RK_AnnoModel2D model = PictureOf(face, RK_Vector3D(0.0f, 0.0f, 0.0f));
  model.reduce_to_face_x();
  for (std::int32_t a = 0; a < model.count(); ++a) model[a].used = true;
  return model;
}

// Compares only the points both shapes have, and gives 0 when there are none. Two points that are
// 5 and 0 pixels off, with a normaliser of 50, give 2.5 / 50 = 0.05.
double ShapeError(const RK_Vector& a, const RK_Vector& b, float normaliser) {
  const std::int32_t points = std::min(a.length(), b.length()) / 2;
  if (points == 0) return 0.0;
  double sum = 0.0;
  for (std::int32_t k = 0; k < points; ++k) {
    sum += std::hypot(static_cast<double>(a[2 * k]) - b[2 * k], static_cast<double>(a[2 * k + 1]) - b[2 * k + 1]);
  }
  return sum / points / normaliser;
}

std::unique_ptr<RK_VectorRegressor> ThroughRecord(const RK_VectorRegressor& regressor) {
  RK_OutStream out;
  if (!rk_write_regressor(out, regressor)) return nullptr;
  RK_InStream in(out.bytes().data(), out.size());
  RK_String error;
  return ReadRegressor(in, error);
}

RowTable SampleRows(const RK_Sampler2D& sampler, const std::vector<LandmarkFace>& faces,
                    const std::vector<FitTrack>& tracks, WorkerPool& pool) {
  RowTable rows(tracks.size(), sampler.sample_count());
  pool.run(tracks.size(), [&](std::size_t i) {
    // The interpolator and the value buffer belong to one task, and task i writes row i alone, so
    // no lock is needed.
    RK_Bilinear<unsigned char> grey(faces[tracks[i].face].grey);
    RK_Vector values;
    sampler.SampleValues(grey, tracks[i].shape, values);
    std::copy(values.block(), values.block() + values.length(), rows.row(i));
  });
  return rows;
}

RegressorCascadeTrainer::RegressorCascadeTrainer(const RK_AnnoModel2D& mean_model, const RK_Vector2D& frame,
                                                 const CascadeSettings& settings)
    : m_settings(settings), m_fields(std::make_unique<RK_RegressorCascade>()) {
  RK_RegressorCascade& f = *m_fields;
  f.m_version = RK_RegressorCascade::kNewestVersion;
  f.m_feature_mode = 0;
  f.m_regressor_kind = RK_VectorRegressor::kPDBT;
  f.m_step = settings.step;
  f.m_n_coords = -1;
  f.m_mean_model = mean_model;
  static_cast<RK_AnnoModel2D&>(f) = mean_model;
  // The order matters from here on: the sampler is built over this vector, the sample positions
  // come from the sampler, and the eye samples are picked by those positions.
  mean_model.flatten(frame, f.m_mean_vector, true, -1);
  f.m_sampler = BuildShapeSampler(f.m_mean_vector, settings.samples, settings.sample_radius, settings.seed);
  // Replaces whatever positions the caller put into the boost settings, as they must match this
  // sampler's samples one for one.
  m_settings.boost.sample_positions = SamplePositions(f.m_sampler, f.m_mean_vector);
  m_eye_coords = EyeCoords(mean_model);
  m_eye_samples =
      SamplesNear(m_settings.boost.sample_positions, f.m_mean_vector, m_eye_coords, settings.sample_radius);
}

std::vector<double> RegressorCascadeTrainer::Train(const std::vector<LandmarkFace>& faces,
                                                   std::vector<FitTrack>& tracks, WorkerPool& pool,
                                                   Progress* progress) {
  std::vector<double> errors;
  if (tracks.empty() || m_fields->m_sampler.sample_count() < 2) return errors;
  // Taken before any settled tracks are appended, so that each reported mean covers the same
  // tracks and the figures can be compared between stages.
  const std::size_t given = tracks.size();
  const int later = first_refine_stage(m_settings.stages);
  errors.push_back(MeanError(faces, tracks, given));
  for (int i = 0; i < m_settings.stages; ++i) {
    // Appended before the stage is trained, so that stage `later` already learns from them; they
    // then move with the other tracks.
    if (i == later) AddSettledTracks(faces, tracks);
    if (!TrainStage(i, faces, tracks, pool, progress)) return {};
    errors.push_back(MeanError(faces, tracks, given));
  }
  return errors;
}

void RegressorCascadeTrainer::AddSettledTracks(const std::vector<LandmarkFace>& faces,
                                               std::vector<FitTrack>& tracks) const {
  if (m_settings.settled <= 0.0f) return;
  std::mt19937_64 rng(m_settings.seed * 2654435761u + 12345u);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    // With settled at 0.03 and outer eye corners 100 pixels apart, the shift is 3 pixels, so it
    // follows the size of the face.
    const float shift = m_settings.settled * faces[f].normaliser;
    tracks.push_back(FitTrack{f, JitteredShape(faces[f].truth, shift, m_settings.settled, 2.0f, rng)});
  }
}

bool RegressorCascadeTrainer::TrainStage(int i, const std::vector<LandmarkFace>& faces, std::vector<FitTrack>& tracks,
                                         WorkerPool& pool, Progress* progress) {
  // 1. Inputs where the tracks are, targets in Refine's units (an eye
  // stage's on the eye points only).
  const RowTable inputs = SampleRows(m_fields->m_sampler, faces, tracks, pool);
  const int outputs = tracks.front().shape.length();
  // With 10 stages and eye_stages at 2, stages 8 and 9 are eye stages; with eye_stages at 0 the
  // test fails for every stage.
  const bool eyes = i >= m_settings.stages - m_settings.eye_stages;
  std::vector<bool> fitted(static_cast<std::size_t>(outputs), !eyes);
  for (int k : m_eye_coords) fitted[static_cast<std::size_t>(k)] = true;
  RowTable targets(tracks.size(), outputs);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const RK_Vector& x = tracks[t].shape;
    const RK_Vector& truth = faces[tracks[t].face].truth;
    // ApplyStage multiplies by the same step and diagonal, so a perfect prediction lands on the
    // truth. At step 1 and a diagonal of 200 pixels, a coordinate 10 pixels short has the target
    // 0.05.
    const float unit = m_fields->m_step * FlatDiagonal(x);
    for (int k = 0; k < outputs; ++k) {
      targets.row(t)[k] = fitted[static_cast<std::size_t>(k)] ? (truth[k] - x[k]) / unit : 0.0f;
    }
  }
  // 2. The boosted stage, as the library will read it.
  const std::uint64_t seed = m_settings.seed * 1000003u + static_cast<std::uint64_t>(i) + 1;
  BoostSettings boost = m_settings.boost;
  // If no sample lies near an eye, the pool stays empty and the booster draws from all samples.
  if (eyes) boost.pair_pool = m_eye_samples;
  std::unique_ptr<RK_PDBT> stage = BoostPdbt(inputs, targets, boost, seed, pool, progress);
  if (!stage) return false;
  std::unique_ptr<RK_VectorRegressor> read_back = ThroughRecord(*stage);
  if (!read_back) return false;
  // Both lists grow together, and only once the read-back has succeeded. This has to come before
  // the tracks are moved, because ApplyStage looks up stage i in m_stages.
  m_written.push_back(std::move(stage));
  m_stages.push_back(std::move(read_back));
  // 3. Every track moved by it.
  pool.run(tracks.size(), [&](std::size_t t) {
    RK_Bilinear<unsigned char> grey(faces[tracks[t].face].grey);
    RK_Vector features, update;
    ApplyStage(i, grey, tracks[t].shape, features, update);
  });
  return true;
}

void RegressorCascadeTrainer::ApplyStage(int i, RK_Bilinear<unsigned char>& grey, RK_Vector& x, RK_Vector& features,
                                         RK_Vector& update) const {
  m_fields->m_sampler.SampleValues(grey, x, features);
  m_stages[static_cast<std::size_t>(i)]->Predict(update, features);
  update *= m_fields->m_step;
  // Measured once, before any coordinate changes; measuring inside the loop would scale later
  // coordinates by a half-moved shape.
  const float size = FlatDiagonal(x);
  for (std::int32_t k = 0; k < x.length(); ++k) x[k] += update[k] * size;
}

void RegressorCascadeTrainer::Refine(const RK_Array2D<unsigned char>& image, RK_AnnoModel2D& model,
                                     std::uint32_t first) const {
  RK_Bilinear<unsigned char> grey(image);
  const RK_Vector2D frame = FrameOf(image);
  RK_Vector x, features, update;
  model.flatten(frame, x, true, -1);
  const int n = stage_count();
  // With 10 stages, a `first` of 12 runs stage 9 alone. With no stages this is -1, the max below
  // makes it 0, and the loop does nothing.
  const int start = first < static_cast<std::uint32_t>(n) ? static_cast<int>(first) : n - 1;
  for (int i = std::max(start, 0); i < n; ++i) ApplyStage(i, grey, x, features, update);
  model.unflatten(frame, x, true);
}

bool RegressorCascadeTrainer::Write(RK_OutStream& out) const {
  std::vector<const RK_VectorRegressor*> stages;
  // These pointers only borrow the stages; m_written keeps ownership.
  for (const auto& stage : m_written) stages.push_back(stage.get());
  return rk_write_cascade(out, *m_fields, stages);
}
