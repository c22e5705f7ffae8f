#pragma once
// RK_RegressorCascade: the landmark fitter. It holds the mean landmark shape
// (a flat vector and the annotations it fills) and one regressor per stage.
// Refine starts from a shape placed on the image and lets every stage add a
// correction, predicted from features sampled around the current shape, to
// all coordinates at once: plain samples, comparison codes (feature mode -1)
// or, for a cascade of RK_LS stages whose first stage takes SURF input, the
// SURF descriptors of every point.
//
// Flat shapes are pixel coordinates x0, y0, x1, y1, ... of the points of the
// used annotations; models hold normalised coordinates, and
// RK_AnnoModel2D::flatten and unflatten convert between the two over the
// frame size (width, height) of the image.
//
// The base RK_AnnoModel2D is the cascade's own annotation model, read and
// carried; fitting works with m_mean_model. The cascade owns its models,
// sampler, stages (each freed with the cascade or by the next Read) and the
// working buffers of Refine, which are kept between calls so that refining
// allocates nothing once they have their sizes.
//
// Read refuses a record whose parts disagree (see Read), and a failed read
// leaves the cascade empty, so Refine and MeanShape trust the members and
// index without further checks. Thread safety: none (one engine, one
// thread); Refine uses the working buffers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_IndexListModel.h"
#include "fit/RK_SurfExtractor.h"
#include "fit/RK_VectorRegressor.h"
#include "image/RK_Bilinear.h"
#include "image/RK_IntegralImage.h"
#include "image/RK_Sampler2D.h"

class RK_RegressorCascade : public RK_AnnoModel2D {
 public:
  static constexpr std::int32_t kNewestVersion = 2;
  // The feature mode that selects comparison codes.
  static constexpr std::int32_t kCodeFeatures = -1;
  // The regressor kind of a cascade of RK_LS stages.
  static constexpr std::int32_t kLinearStages = 4;
  // A stored stage is at least its type code and a version.
  static constexpr std::size_t kMinStageBytes = 8;

  RK_RegressorCascade() = default;
  RK_RegressorCascade(const RK_RegressorCascade&) = delete;
  RK_RegressorCascade& operator=(const RK_RegressorCascade&) = delete;

  // Cascade record: version (1 or 2), m_feature_mode, m_regressor_kind, four
  // carried values, m_n_coords, three carried values, the trailing carried
  // value, m_step, the own and the mean annotation models, m_mean_vector,
  // the sampler, from version 2 the index-list model, then the stage count
  // and the stages (type code and record each). Besides short reads and
  // failing regressors it refuses a version below 1, an m_n_coords other
  // than -1 or 0 to twice the used points of m_mean_model, a mean vector
  // shorter than the flat shape or whose points are not finite or have no
  // height, a non-finite m_step, a sampler landmark outside the flat shape,
  // and a stage that reads past the features it will get or predicts other
  // than one value per flat coordinate. The stream or null; after a failure
  // the cascade is empty.
  RK_InStream* Read(RK_InStream& in);
  // The same under the name the record helpers use; it hides the base's
  // read, which would read the own annotation model alone.
  RK_InStream* read(RK_InStream& in) { return Read(in); }
  // Empties every member and sets the reset values.
  void Clear();

  // The mean shape placed in a frame of `frame` = (width, height): its
  // bounding box is scale times the height tall and centred in the frame.
  RK_AnnoModel2D MeanShape(const RK_Vector2D& frame, float scale) const;
  // The same written into `shape` (assigned, so the storage it already has
  // is reused).
  void MeanShape(const RK_Vector2D& frame, float scale, RK_AnnoModel2D& shape) const;

  // Runs the stages from `first` to the last on `model` over the grey image
  // (a first stage beyond the last runs the last alone); with `reset` the
  // model first becomes m_mean_model.
  void Refine(const RK_Array2D<unsigned char>& image, RK_AnnoModel2D& model, bool reset, std::uint32_t first);

  std::int32_t stage_count() const { return static_cast<std::int32_t>(m_stages.size()); }
  const RK_VectorRegressor& stage(std::int32_t i) const { return *m_stages[static_cast<std::size_t>(i)]; }
  bool use_surf() const { return m_use_surf; }
  // The length of the flat shape vector Refine works on.
  std::int32_t flat_length() const { return m_flat_length; }

  std::int32_t m_version = kNewestVersion;
  std::int32_t m_feature_mode = 0;
  std::int32_t m_carried_a[4] = {0, 0, 0, 0};  // read, not used
  std::int32_t m_regressor_kind = 0;
  RK_Vector m_mean_vector;
  RK_AnnoModel2D m_mean_model;
  RK_Sampler2D m_sampler;
  RK_IndexListModel m_index_lists;  // read from version 2 on, not used
  std::int32_t m_n_coords = -1;
  std::int32_t m_carried_b[3] = {0, 0, 0};  // read, not used
  float m_step = 0.25f;
  std::int32_t m_carried_c = 128;  // read, not used

 private:
  RK_InStream* ReadFields(RK_InStream& in);
  bool ReadStages(RK_InStream& in);
  bool consistent();
  bool MeanVectorFits() const;
  std::int32_t FeatureLength() const;

  // Step 1 of Refine: the integral image or the bilinear sampler.
  void BindImage(const RK_Array2D<unsigned char>& image);
  // The features of stage updates around m_shape into m_features.
  void SampleFeatures();
  // One stage's update of m_shape.
  void RunStage(std::int32_t i);

  RK_SurfExtractor m_surf;
  bool m_use_surf = false;
  std::vector<std::unique_ptr<RK_VectorRegressor>> m_stages;
  std::int32_t m_flat_length = 0;

  RK_IntegralImage m_integral;
  RK_Bilinear<unsigned char> m_grey;
  RK_Vector m_shape;
  RK_Vector m_features;
  RK_Vector m_update;
};
