#pragma once
// Shape models trained in memory for the shape-model and converter tests:
// the mean shape is the mean of the training shapes and the statistical
// model their principal components.

#include <cstdint>
#include <memory>
#include <vector>

#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_PCA.h"
#include "fit/RK_ShapeModel2D.h"

inline std::unique_ptr<RK_ShapeModel2D> TrainedShapeModel(const RK_AnnoModel2D& template_model,
                                                          const std::vector<RK_Vector>& shapes, float percent) {
  auto model = std::make_unique<RK_ShapeModel2D>();
  model->Template() = template_model;
  model->layout = template_model.face_layout();
  auto pca = std::make_unique<RK_PCA>();
  for (const RK_Vector& shape : shapes) pca->AddObservation(shape);
  pca->Build(percent);
  model->mean_shape = pca->GetMean();
  model->SetStatModel(std::move(pca));
  return model;
}
