/*
 * Builds the head-check model from the mean face and the training shapes. HeadCheckTemplate
 * decides which annotations count, and both the shape model and the canonical sampler follow its
 * used flags, so the two cover the same points. BuildHeadCheck makes the shape model first and
 * gives up if that fails, then adds one texture model with the sampler and small filler values for
 * its other members.
 */
#include "tools/model_pack/HeadCheckBuilder.h"

#include <string>

#include "core/RK_Transform2D.h"
#include "fit/RK_PCA.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/Triangulation.h"

namespace {

// Matches any label containing "IRIS", so the right and left iris are both left out.
bool TakesPart(const char* label) { return std::string(label).find("IRIS") == std::string::npos; }

// The used points of the frontal picture placed on the canonical raster
// (pixels, y up from the raster's bottom).
std::vector<RK_Vector2D> CanonicalLandmarks(const MeanFace3D& face, const CanonicalFrame& frame) {
  const RK_AnnoModel2D picture = HeadCheckTemplate(face);
  const RK_Vector2D right = picture[picture.find("RIGHT EYE")][6], left = picture[picture.find("LEFT EYE")][6];
  // Rows count from the top but y runs up. With the default frame eye_y is 80 - 32 = 48 and cx is
  // 32, so the eye centres land at (22, 48) and (42, 48).
  const float eye_y = static_cast<float>(frame.rows) - frame.eye_row;
  const float cx = 0.5f * static_cast<float>(frame.cols);
  RK_List<RK_Vector2D> from, to;
  from.append(right);
  from.append(left);
  to.append(RK_Vector2D(cx - 0.5f * frame.eye_distance, eye_y));
  to.append(RK_Vector2D(cx + 0.5f * frame.eye_distance, eye_y));
  const RK_Transform2D t(from, to);
  RK_List<RK_Vector2D> used;
  picture.collect(RK_Vector2D(1, 1), used, true);
  std::vector<RK_Vector2D> placed;
  for (std::int32_t i = 0; i < used.count(); ++i) placed.push_back(t.apply(used[i]));
  return placed;
}

// A tiny principal-component model for the texture model's carried members.
void FillCarriedModel(RK_PCA& model) {
  // The observations are (0, 0), (1, 1) and (2, 4); they do not lie on one line, so the model has
  // variance in both directions.
  for (int n = 0; n < 3; ++n) {
    RK_Vector x(2);
    x[0] = static_cast<float>(n);
    x[1] = static_cast<float>(n * n);
    model.AddObservation(x);
  }
  model.Build(99.0f);
}

std::unique_ptr<RK_ShapeModel2D> HeadShapeModel(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes) {
  auto model = std::make_unique<RK_ShapeModel2D>();
  model->Template() = HeadCheckTemplate(face);
  model->layout = model->Template().face_layout();
  const RK_Vector reference = FrameFlat(model->Template());
  auto pca = std::make_unique<RK_PCA>();
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_AnnoModel2D used = shape;
    // The flags must be copied before flattening, so that the shape and `reference` are made from
    // the same annotations and can be aligned number by number. The copy keeps the caller's shapes
    // unchanged.
    used.copy_used_flags(model->Template());
    pca->AddObservation(AlignedTo(FrameFlat(used), reference));
  }
  // A single shape has no variance to model, so Build is tried only from two observations on. The
  // null return makes BuildHeadCheck return null too.
  if (pca->NumOfObs() < 2 || pca->Build(98.0f) <= 0.0f) return nullptr;
  // The mean has to be taken before the next line, which moves `pca` away and leaves it null.
  model->mean_shape = pca->GetMean();
  model->SetStatModel(std::move(pca));
  return model;
}

}  // namespace

RK_AnnoModel2D HeadCheckTemplate(const MeanFace3D& face) {
  RK_AnnoModel2D model = OutputTemplate(face);
  for (std::int32_t a = 0; a < model.count(); ++a) model[a].used = TakesPart(model[a].label.text());
  return model;
}

RK_Sampler2D CanonicalSampler(const MeanFace3D& face, const CanonicalFrame& frame) {
  const std::vector<RK_Vector2D> landmarks = CanonicalLandmarks(face, frame);
  const std::vector<Triangle> triangles = DelaunayTriangles(landmarks);
  RK_Sampler2D sampler;
  sampler.raster_rows = frame.rows;
  sampler.raster_cols = frame.cols;
  // The bounds are the first and last index. The order of `landmarks` must be kept, because the
  // triangles refer to points by their index in it.
  sampler.ref_points.resize(0, static_cast<std::int32_t>(landmarks.size()) - 1);
  for (std::size_t i = 0; i < landmarks.size(); ++i) sampler.ref_points[static_cast<std::int32_t>(i)] = landmarks[i];
  for (const Triangle& t : triangles) sampler.triangles.append(RK_TRIANGLE(t[0], t[1], t[2]));
  const std::int32_t count = frame.rows * frame.cols;
  sampler.samples.resize(0, count - 1);
  sampler.positions.resize(0, count - 1);
  for (std::int32_t r = 0; r < frame.rows; ++r) {
    for (std::int32_t c = 0; c < frame.cols; ++c) {
      std::array<float, 3> w{};
      // The pixel's centre is looked up in y-up coordinates, so row 0 is the bottom of the raster.
      // The result indexes `triangles` directly, which therefore must not be empty.
      const int k = PlaceAmong(landmarks, triangles, RK_Vector2D(c + 0.5f, r + 0.5f), w);
      const Triangle& t = triangles[static_cast<std::size_t>(k)];
      sampler.samples[r * frame.cols + c] = RK_Barys(w[0], w[1], w[2], RK_TRIANGLE(t[0], t[1], t[2]));
      // Here x holds the row and y the column. With 64 columns, r = 2 and c = 3 fill entry 131
      // with the position x = 2, y = 3.
      sampler.positions[r * frame.cols + c].x = r;
      sampler.positions[r * frame.cols + c].y = c;
    }
  }
  return sampler;
}

std::unique_ptr<RK_AutoMesh> BuildHeadCheck(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes,
                                            const CanonicalFrame& frame) {
  std::unique_ptr<RK_ShapeModel2D> shape_model = HeadShapeModel(face, shapes);
  if (!shape_model) return nullptr;
  auto mesh = std::make_unique<RK_AutoMesh>();
  mesh->template_model = HeadCheckTemplate(face);
  RK_SGT& texture = mesh->texture_models.append_slot();
  texture.sampler = CanonicalSampler(face, frame);
  FillCarriedModel(texture.first_model);
  FillCarriedModel(texture.second_model);
  RK_Matrix unit(2, 2);
  unit[0][0] = unit[1][1] = 1.0f;
  // Decomposing an identity matrix gives each decomposition well-defined contents.
  for (RK_SVD& svd : texture.decompositions) svd.Decompose(unit);
  mesh->SetShapeModel(std::move(shape_model));
  return mesh;
}
