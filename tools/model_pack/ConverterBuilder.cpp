#include "tools/model_pack/ConverterBuilder.h"

#include "core/RK_Transform2D.h"
#include "fit/RK_PCA.h"

namespace {

void FillTemplates(const MeanFace3D& face, const ConverterBins& bins, RK_AnnoConverter& converter) {
  converter.templates.resize(-bins.yaw_bins, bins.yaw_bins, -bins.pitch_bins, bins.pitch_bins);
  for (int row = -bins.yaw_bins; row <= bins.yaw_bins; ++row) {
    for (int col = -bins.pitch_bins; col <= bins.pitch_bins; ++col) {
      const RK_Vector3D angles(10.0f * static_cast<float>(col), 10.0f * static_cast<float>(row), 0.0f);
      converter.templates[row][col] = FrameFlat(PictureOf(face, angles));
    }
  }
}

}  // namespace

RK_AnnoModel2D OutputTemplate(const MeanFace3D& face) { return PictureOf(face, RK_Vector3D(0, 0, 0)); }

RK_Vector AlignedTo(const RK_Vector& x, const RK_Vector& target) {
  RK_Vector out = x;
  RK_Transform2D(x, target).apply(out);
  return out;
}

std::vector<RK_Vector> AlignedWithMirrors(const std::vector<RK_AnnoModel2D>& shapes, const RK_Vector& reference) {
  std::vector<RK_Vector> aligned;
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_AnnoModel2D mirrored;
    if (!MirrorOutputModel(shape, mirrored)) continue;
    aligned.push_back(AlignedTo(FrameFlat(shape), reference));
    aligned.push_back(AlignedTo(FrameFlat(mirrored), reference));
  }
  return aligned;
}

std::unique_ptr<RK_AnnoConverter> BuildConverter(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes,
                                                 const ConverterBins& bins, float percent) {
  auto converter = std::make_unique<RK_AnnoConverter>();
  converter->output_template = OutputTemplate(face);
  FillTemplates(face, bins, *converter);
  const RK_Vector reference = FrameFlat(converter->output_template);
  auto pca = std::make_unique<RK_PCA>();
  for (const RK_Vector& x : AlignedWithMirrors(shapes, reference)) pca->AddObservation(x);
  if (pca->NumOfObs() < 2 || pca->Build(percent) <= 0.0f || !pca->IsBuilt()) return nullptr;
  RK_ShapeModel2D& model = converter->shape_model;
  model.Template() = converter->output_template;
  model.layout = converter->output_template.face_layout();
  model.mean_shape = pca->GetMean();
  model.carried_percent = percent;
  model.SetStatModel(std::move(pca));
  if (!converter->pose_estimator.SetObjectPoints(ReducedObjectPoints(face)) || !converter->BuildMaps()) return nullptr;
  return converter;
}
