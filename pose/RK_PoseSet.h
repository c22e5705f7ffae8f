#pragma once
// RK_PoseSet: the 3-D head model of KTR.data: the pose lifter (stored poses
// and the pose index), an SPM, a 3-D shape model, three triangulated
// samplers with one of them current, the head mesh, colour images and
// vertex or pixel index lists. Processing consults only the lifter; the
// rest is read because the record carries it and some tables are derived
// from it at load.
//
// Images: model_images[0..3] are M1..M4 as read (SelectSampler resamples
// M3 and M4 in place); working_images[0..1] are W1 and W2, the copies of M1
// and M2 resampled to the current sampler's raster. Lists: v1, v2, x1, x2
// as read; pixel_list (P) the row-major positions of the W2 pixels whose
// first colour byte is not 0; v3 and v4 the vertex classes derived from v2
// and the head mesh's neighbour lists.
//
// Beyond short reads and failing members, a read refuses v1 or v2 entries
// that are not vertices of the head mesh. A pose with fewer than seven
// annotations fills its pose estimators with the points it has; an empty
// rotation table leaves them without points (invalid).
//
// The pose set owns every member; `current_sampler` points into `samplers`
// (null until a sampler is selected). Not copyable. Thread safety: none
// (one engine, one thread).

#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_POSIT.h"
#include "image/RK_Image.h"
#include "image/RK_Sampler2D.h"
#include "pose/RK_Mesh.h"
#include "pose/RK_PoseLifter.h"
#include "pose/RK_SPM.h"
#include "pose/RK_ShapeModel3D.h"

class RK_PoseSet {
 public:
  // What every pose set is after a read, whatever version its record had.
  static constexpr std::int32_t kVersion = 2;
  // Records from this version carry the parameter pair.
  static constexpr std::int32_t kPairVersion = 2;
  static constexpr std::int32_t kSamplerCount = 3;
  // The parameter pair of records that lack it.
  static constexpr float kDefaultPair[2] = {0.373f, 0.424f};
  // The annotations whose 3-D points a pose estimator takes.
  static constexpr std::int32_t kEstimatorAnnotations = 7;
  // The pose estimator grid: second components (outer) by first (inner).
  static constexpr float kGridY[5] = {60.0f, 30.0f, 0.0f, -30.0f, -60.0f};
  static constexpr float kGridX[3] = {-20.0f, 0.0f, 20.0f};
  // The most pixels SelectSampler resamples to: the pose images and the
  // five colour images at the raster's size.
  static constexpr std::int64_t kMaxResampledPixels = std::int64_t{1} << 24;

  RK_PoseSet() = default;
  RK_PoseSet(const RK_PoseSet&) = delete;
  RK_PoseSet& operator=(const RK_PoseSet&) = delete;
  virtual ~RK_PoseSet() = default;

  // Pose-set record: version, lifter, SPM, shape model, head mesh, V1, V2,
  // M1, M2, samplers 0 to 2, M3, M4, X1, X2 and, from version 2, the
  // parameter pair (kDefaultPair otherwise). Then the version becomes
  // kVersion and the load steps run: vertex classes and flags,
  // SelectSampler(0) (its failure fails the read), the frontal pose estimator and the estimator grid, the
  // head mesh's neighbour lists. Null at the first failure (see above).
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // Makes sampler `type` current (a type other than 0, 1 or 2 counts as 0),
  // copies M1 and M2 to W1 and W2, resamples the lifter's pose images
  // (ResampleGrey), M3, M4, the head mesh's texture, W1 and W2 (Resample,
  // no smoothing) to its raster, and rebuilds P from W2. False, nothing
  // changed, when those images would together hold more than
  // kMaxResampledPixels pixels (a record of many pose images and a large
  // raster could otherwise ask for far more memory than it holds bytes).
  bool SelectSampler(std::int32_t type);

  // The load steps, in the order Read runs them after the record; public so
  // that a pose set filled in memory can build its tables the same way.
  // Vertex classes: v3 the vertices not in v2; v4 each vertex of v2 once
  // per neighbour outside v2, then each vertex of v3 once per neighbour
  // outside v3; the vertex flags true exactly for the vertices in v1.
  // False, nothing built, when v1 or v2 names a vertex the mesh lacks.
  bool BuildVertexClasses();
  // The frontal estimator for rotation (0, 0, 0) and the 15 grid entries.
  void BuildPoseEstimators();

  const RK_Sampler2D* CurrentSampler() const { return current_sampler; }

  std::int32_t version = kVersion;
  RK_PoseLifter lifter;
  RK_SPM spm;
  RK_ShapeModel3D shape_model;
  std::int32_t sampler_type = 0;
  RK_Sampler2D samplers[kSamplerCount];
  RK_Mesh head_mesh;
  RK_Image working_images[2];
  RK_Image model_images[4];
  RK_List<unsigned int> v1;
  RK_List<unsigned int> v2;
  RK_List<unsigned int> pixel_list;
  RK_List<unsigned int> v3;
  RK_List<unsigned int> v4;
  RK_List<unsigned int> x1;
  RK_List<unsigned int> x2;
  RK_IndexLists neighbour_lists;
  RK_Array<bool> vertex_flags;
  RK_Vector2D parameter_pair{kDefaultPair[0], kDefaultPair[1]};
  RK_List<RK_POSIT> estimator_grid;
  RK_POSIT frontal_estimator;

 private:
  bool ReadMembers(RK_InStream& in, std::int32_t record_version);
  bool ReadParameterPair(RK_InStream& in, std::int32_t record_version);
  bool VerticesInRange(const RK_List<unsigned int>& list) const;
  void FillEstimator(RK_POSIT& estimator, const RK_Vector3D& rotation) const;
  void RebuildPixelList();

  const RK_Sampler2D* current_sampler = nullptr;
};
