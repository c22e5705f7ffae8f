#pragma once
// RK_ShapeModel2D: a statistical model of a whole 2-D landmark set. Its
// template annotation model says which annotations take part (their `used`
// flags), `mean_shape` is the flat x0, y0, x1, y1, ... mean in the model
// frame, and the statistical model (an RK_PCA) holds the modes. Fit pulls a
// flat shape onto the model while allowing any position, rotation and scale.
//
// The shape model owns its template and its statistical model. The members
// marked carried are read and kept, never interpreted. Fit works in scratch
// members (the model-frame transform and the mode weights) that it keeps
// between calls. Thread safety: none (one engine, one thread).

#include <cstdint>
#include <memory>

#include "core/RK_Array.h"
#include "core/RK_InStream.h"
#include "core/RK_Transform2D.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_StatModel.h"

class RK_ShapeModel2D {
 public:
  static constexpr std::int32_t kVersion = 1;
  static constexpr std::int32_t kPrincipalComponents = 1;
  static constexpr const char* kModelTypeError = "Error! RK_ShapeModel2D::Read() model type ";
  static constexpr const char* kModelTypeErrorEnd = " not supported\n";

  RK_ShapeModel2D() = default;
  RK_ShapeModel2D(const RK_ShapeModel2D&) = delete;
  RK_ShapeModel2D& operator=(const RK_ShapeModel2D&) = delete;
  virtual ~RK_ShapeModel2D() = default;

  // Record: version, template, model type (anything but 1 is reported on
  // the standard error stream and refused), the statistical model's record
  // into a new RK_PCA, the carried values, the mean shape, the carried
  // point array and the two carried values. Also refuses a mean shape of odd
  // length, of another length than the statistical model's mean, or with a
  // value that is not finite. Sets `layout` from the template.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // Replaces the flat shape x by its model-constrained version: x is taken
  // into the model frame by the similarity transform fitted from the mean
  // shape, projected with ProjectLimited(mode), back-projected and taken
  // back. Nothing happens without a statistical model, for an x of another
  // length than the mean shape, or when the transform cannot be fitted or
  // has no scale (x collapsed to one point).
  void Fit(RK_Vector& x, int mode) const;

  const RK_AnnoModel2D& Template() const { return *m_template; }
  RK_AnnoModel2D& Template() { return *m_template; }
  RK_StatModel* StatModel() const { return m_model.get(); }
  // Hands the shape model a statistical model (for models built in memory).
  void SetStatModel(std::unique_ptr<RK_StatModel> model) { m_model = std::move(model); }

  std::int32_t version = kVersion;
  std::int32_t model_type = kPrincipalComponents;
  std::int32_t carried_ints[3] = {0, -1, 0};
  RK_Vector mean_shape;
  RK_Array<RK_Vector2D> carried_points;
  std::int32_t carried_pair[2] = {0, 0};
  float carried_percent = 98.0f;
  std::int32_t carried_modes = -1;
  std::int32_t layout = 0;

 private:
  bool Consistent() const;

  std::unique_ptr<RK_AnnoModel2D> m_template = std::make_unique<RK_AnnoModel2D>();
  std::unique_ptr<RK_StatModel> m_model;
  // Scratch of Fit, kept between calls.
  mutable RK_Transform2D m_frame;
  mutable RK_Vector m_b;
};
