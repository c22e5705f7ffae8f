#pragma once
// A small head-check model for the head-check tests (and for synthetic data
// files built from it). The shape model's template has a "FACE" of four
// corners, which takes part in the shape, and a "LEFT IRIS", which does not.
// Its one texture model's sampler covers every pixel of a rows x cols
// raster: raster pixel (r, c) sits at u = (c + 0.5) / cols, v = (r + 0.5) /
// rows of the quad of FACE corners 0 (u = v = 0), 1 (u = 1), 2 (u = v = 1)
// and 3 (v = 1), on triangle (0, 1, 2) where u >= v and (0, 2, 3) elsewhere.
// Every carried member holds something, so a record round trip shows them.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_Vector.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_PCA.h"
#include "image/RK_Sampler2D.h"
#include "pose/RK_AutoMesh.h"
#include "pose/RK_SGT.h"
#include "tests/fit/annotation_fixtures.h"
#include "tests/fit/shape_model_fixtures.h"

// FACE corners in normalised coordinates; any four that do not fold over.
struct HeadCheckCorners {
  RK_Vector2D p[4];
};

inline HeadCheckCorners SquareCorners() { return {{{0.2f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.8f}, {0.2f, 0.8f}}}; }

// The template: FACE used, LEFT IRIS not.
inline RK_AnnoModel2D HeadCheckTemplate() {
  const HeadCheckCorners q = SquareCorners();
  RK_Annotation2D iris = MakeAnnotation("LEFT IRIS", {{0.6f, 0.6f}});
  iris.used = false;
  return MakeModel({MakeAnnotation("FACE", {q.p[0], q.p[1], q.p[2], q.p[3]}), iris});
}

// The barycentric place of raster pixel (r, c) on the FACE quad.
inline RK_Barys QuadSample(std::int32_t r, std::int32_t c, std::int32_t rows, std::int32_t cols) {
  const float u = (static_cast<float>(c) + 0.5f) / static_cast<float>(cols);
  const float v = (static_cast<float>(r) + 0.5f) / static_cast<float>(rows);
  if (u >= v) return RK_Barys(1.0f - u, u - v, v, RK_TRIANGLE(0, 1, 2));
  return RK_Barys(1.0f - v, u, v - u, RK_TRIANGLE(0, 2, 3));
}

// One sample per raster pixel, row after row.
inline RK_Sampler2D FullRasterSampler(std::int32_t rows, std::int32_t cols) {
  RK_Sampler2D s;
  s.second_value = 3;
  s.raster_rows = rows;
  s.raster_cols = cols;
  s.ref_points.resize(0, 3);
  const float unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::int32_t k = 0; k < 4; ++k) s.ref_points[k] = RK_Vector2D(unit[k][0], unit[k][1]);
  s.samples.resize(0, rows * cols - 1);
  s.positions.resize(0, rows * cols - 1);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      s.samples[r * cols + c] = QuadSample(r, c, rows, cols);
      s.positions[r * cols + c].x = r;
      s.positions[r * cols + c].y = c;
    }
  }
  s.triangles.append(RK_TRIANGLE(0, 1, 2));
  s.triangles.append(RK_TRIANGLE(0, 2, 3));
  return s;
}

// A principal-component model of three observations in `dims` dimensions.
inline void TrainCarriedModel(RK_PCA& model, std::int32_t dims, float seed) {
  for (std::int32_t n = 0; n < 3; ++n) {
    RK_Vector x(dims);
    for (std::int32_t i = 0; i < dims; ++i) x[i] = seed + static_cast<float>((n + 1) * (i + 2) % 5);
    model.AddObservation(x);
  }
  model.Build(99.0f);
}

inline RK_Matrix CarriedMatrix(std::int32_t rows, std::int32_t cols, float seed) {
  RK_Matrix m(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) m[r][c] = seed + static_cast<float>(r * cols + c * c);
  }
  return m;
}

// A texture model over a rows x cols raster with every carried member set.
inline void FillTextureModel(RK_SGT& sgt, std::int32_t rows, std::int32_t cols) {
  sgt.carried_value = 121;
  sgt.carried_pair[0] = 4;
  sgt.carried_pair[1] = -5;
  sgt.sampler = FullRasterSampler(rows, cols);
  sgt.carried_sampler_value = 6;
  TrainCarriedModel(sgt.first_model, 3, 1.0f);
  sgt.carried_model_value = 7;
  sgt.carried_vectors[0] = RK_Vector(2);
  sgt.carried_vectors[0][1] = 2.5f;
  sgt.carried_vectors[1] = RK_Vector(3);
  sgt.carried_vectors[1][0] = -1.0f;
  TrainCarriedModel(sgt.second_model, 2, -3.0f);
  sgt.carried_second_model_value = 8;
  sgt.carried_matrices[0] = CarriedMatrix(2, 3, 0.5f);
  sgt.carried_matrices[1] = CarriedMatrix(1, 2, -2.0f);
  sgt.decompositions[0].Decompose(CarriedMatrix(3, 2, 1.0f));
  sgt.decompositions[1].Decompose(CarriedMatrix(2, 2, 4.0f));
  sgt.carried_flag = 1;
  sgt.carried_triple[0] = 9;
  sgt.carried_triple[1] = 10;
  sgt.carried_triple[2] = -11;
}

// The FACE corners of SquareCorners, moved a little, flattened in order.
inline std::vector<RK_Vector> HeadCheckShapes() {
  const HeadCheckCorners q = SquareCorners();
  std::vector<RK_Vector> shapes;
  for (float d : {-0.05f, 0.0f, 0.05f}) {
    RK_Vector x(8);
    for (std::int32_t k = 0; k < 4; ++k) {
      x[2 * k] = q.p[k].x + (k % 2 == 0 ? d : -d);
      x[2 * k + 1] = q.p[k].y + d * static_cast<float>(k);
    }
    shapes.push_back(x);
  }
  return shapes;
}

// The whole model: template, trained shape model and `textures` texture
// models over a rows x cols raster, linked.
inline void BuildHeadCheckMesh(RK_AutoMesh& mesh, std::int32_t rows, std::int32_t cols, std::int32_t textures = 1) {
  mesh.version = 2;
  mesh.template_model = HeadCheckTemplate();
  for (std::int32_t i = 0; i < textures; ++i) FillTextureModel(mesh.texture_models.append_slot(), rows, cols);
  mesh.SetShapeModel(TrainedShapeModel(HeadCheckTemplate(), HeadCheckShapes(), 99.0f));
}

// A fitted face: a CHIN the template does not know, the FACE corners given
// and a LEFT IRIS, all three marked used. Only FACE may give landmarks.
inline RK_AnnoModel2D FittedFace(const HeadCheckCorners& q) {
  return MakeModel({MakeAnnotation("CHIN", {{0.5f, 0.1f}, {0.55f, 0.1f}}),
                    MakeAnnotation("FACE", {q.p[0], q.p[1], q.p[2], q.p[3]}),
                    MakeAnnotation("LEFT IRIS", {{0.5f, 0.5f}})});
}

// A grey picture with no flat region: neighbouring values differ.
inline RK_Array2D<unsigned char> PatternedPicture(std::int32_t rows, std::int32_t cols) {
  RK_Array2D<unsigned char> picture(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) picture[r][c] = static_cast<unsigned char>((r * 37 + c * 11 + r * c) % 256);
  }
  return picture;
}
