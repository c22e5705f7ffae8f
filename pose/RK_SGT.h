#pragma once
// RK_SGT: one texture model of the head-check model (RK_AutoMesh). Of its
// members only the triangulated sampler and the link to the owning mesh's
// shape model take part in the head check: Warp reads the face region of the
// working grey image, placed by the fitted landmarks, into the sampler's
// raster (the canonical face image). The statistical models, vectors,
// matrices, decompositions and plain values are carried: read, kept and
// written back, never interpreted.
//
// The texture model owns every member except `shape`, a non-owning link to
// the owning RK_AutoMesh's shape model (null until the mesh links it). It
// keeps Warp's landmark and sample vectors and its grey sampler as scratch,
// so a warp allocates nothing once they have their sizes.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_String.h"
#include "core/RK_Vector.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_PCA.h"
#include "fit/RK_ShapeModel2D.h"
#include "image/RK_Bilinear.h"
#include "image/RK_Sampler2D.h"

class RK_SGT {
 public:
  // What every texture model is after a read, whatever version its record had.
  static constexpr std::int32_t kVersion = 3;
  // The value raster pixels without a sample keep.
  static constexpr unsigned char kBlank = 128;
  // The shortest statistical model record: six int32 and two float32
  // fields, the two flag bytes, the eigenvector matrix and two vectors.
  static constexpr std::size_t kMinModelRecordBytes =
      6 * 4 + 2 * 4 + 2 + RK_Matrix::kMinRecordBytes + 2 * RK_Vector::kMinRecordBytes;
  // A version 1 record: seven int32 values, the sampler, the two
  // statistical models, two vectors, two matrices and one decomposition.
  static constexpr std::size_t kMinRecordBytes = 7 * 4 + RK_Sampler2D::kMinRecordBytes + 2 * kMinModelRecordBytes +
                                                 2 * RK_Vector::kMinRecordBytes + 2 * RK_Matrix::kMinRecordBytes +
                                                 RK_SVD::kMinRecordBytes;

  RK_SGT() = default;
  RK_SGT(const RK_SGT&) = delete;
  RK_SGT& operator=(const RK_SGT&) = delete;
  virtual ~RK_SGT() = default;

  // Record: version, the two values of `carried_pair`, `carried_value`, the
  // sampler, `carried_sampler_value`, the first model,
  // `carried_model_value`, the two vectors, the second model,
  // `carried_second_model_value`, the two matrices, the first
  // decomposition; from version 2 the second decomposition; from version 3
  // `carried_flag` and `carried_triple`. Fields an older record lacks are
  // reset to their defaults. Null at a short read or a failing member;
  // otherwise `version` becomes 3. The shape link is left alone.
  RK_InStream* read(RK_InStream& in);

  // Warps the face of `working` into `output`, the sampler's raster:
  // 1. each fitted annotation takes the used flag of the first annotation
  //    with its label in the shape model's template (0 without one);
  // 2. the used points, in order, become landmarks in pixels of `working`;
  // 3. each sample takes the truncated bilinear value at its point (0
  //    outside the image);
  // 4. `output` is resized to the raster, filled with kBlank, and each
  //    value is painted at its sample's place (with `flip`, row r goes to
  //    the raster's row count - 1 - r).
  // False, `output` untouched, without a shape link or when the used points
  // are fewer than the sampler's landmark indices need (step 1 has then
  // already relabelled `fitted`).
  bool Warp(RK_Array2D<unsigned char>& output, const RK_Array2D<unsigned char>& working, RK_AnnoModel2D& fitted,
            bool flip);

  std::int32_t version = kVersion;
  std::int32_t carried_value = 128;
  const RK_ShapeModel2D* shape = nullptr;
  RK_Sampler2D sampler;
  std::int32_t carried_sampler_value = 0;
  RK_PCA first_model;
  std::int32_t carried_model_value = 0;
  RK_Vector carried_vectors[2];
  RK_PCA second_model;
  std::int32_t carried_second_model_value = 0;
  RK_Matrix carried_matrices[2];
  RK_SVD decompositions[2];
  std::uint8_t carried_flag = 0;
  std::int32_t carried_triple[3] = {0, 0, 0};
  std::int32_t carried_pair[2] = {0, 0};
  RK_String name;

 private:
  bool ReadVersion1Fields(RK_InStream& in);
  bool ReadLaterFields(RK_InStream& in, std::int32_t record_version);

  RK_Vector m_landmarks;
  RK_Vector m_values;
  RK_Bilinear<unsigned char> m_grey;
};
