#include "tests/synthetic/synthetic_pack.h"

#include <cstdint>
#include <functional>
#include <memory>

#include "detect/RK_Cascade.h"
#include "fit/RK_LS.h"
#include "tests/fit/cascade_fixtures.h"
#include "tests/fit/converter_fixtures.h"
#include "tests/fit/shape_model_fixtures.h"
#include "tests/pose/head_check_fixtures.h"
#include "tests/pose/pose_set_fixtures.h"
#include "tools/writers/cascade_writers.h"
#include "tools/writers/converter_writers.h"
#include "tools/writers/fit_model_writers.h"
#include "tools/writers/head_check_writers.h"
#include "tools/writers/pose_set_writers.h"

namespace {

using namespace converter_fixture;

// FACE outline points on the synthetic face: chin, right side, crown, left
// side (the outline runs counter-clockwise from the chin).
constexpr std::int32_t kOutlineQuad[4] = {0, 5, 10, 14};

// `model` with its "LEFT EYE" called `label`.
RK_AnnoModel2D with_left_eye(RK_AnnoModel2D model, const char* label) {
  const std::int32_t eye = model.find("LEFT EYE");
  if (eye >= 0) model[eye].label = label;
  return model;
}

// The frontal picture, its left eye called `label`, in the reduced layout
// (which keeps no annotation of another name).
RK_AnnoModel2D reduced_face(const char* label) {
  RK_AnnoModel2D model = with_left_eye(FramePicture(RK_Vector3D(0, 0, 0)), label);
  model.reduce_to_face_x();
  return model;
}

// Every stage threshold so low that every window passes.
std::vector<unsigned char> accepting_cascade(const std::vector<unsigned char>& record) {
  RK_Cascade cascade;
  RK_InStream in(record.data(), record.size());
  cascade.read(in);
  for (rk_cascade_stage& stage : cascade.stages) stage.threshold = -1e30f;
  RK_OutStream out;
  rk_write(out, cascade);
  return out.bytes();
}

std::vector<unsigned char> pose_set_record() {
  const RK_Vector reference = Flat(FramePicture(RK_Vector3D(0, 0, 0)));
  std::vector<FixturePose> poses;
  for (const RK_Vector3D& r : {RK_Vector3D(0, 0, 0), RK_Vector3D(0, 30, 0), RK_Vector3D(0, -30, 0),
                               RK_Vector3D(20, 0, 0), RK_Vector3D(-20, 0, 0)}) {
    poses.push_back({r, AlignedTo(Flat(FramePicture(r)), reference)});
  }
  RK_PoseSet set;
  FillPoseSet(set, poses, reference);
  RK_OutStream out;
  rk_write(out, set);
  return out.bytes();
}

// The face-model cascade fields over the reduced synthetic face.
std::vector<unsigned char> regressor_cascade_record(const char* left_eye_label) {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  fields.m_mean_model = reduced_face(left_eye_label);
  fields.m_mean_vector = Flat(fields.m_mean_model);
  const std::int32_t flat = fields.m_mean_vector.length();
  const std::vector<RK_LS> stages = {ZeroStage(RK_LS::kSamples, kFaceSamples, flat),
                                     ZeroStage(RK_LS::kSamples, kFaceSamples, flat)};
  return CascadeBytes(fields, Pointers(stages));
}

std::vector<unsigned char> converter_record(const char* left_eye_label) {
  const std::unique_ptr<RK_AnnoConverter> converter = SyntheticConverter();
  converter->output_template = with_left_eye(converter->output_template, left_eye_label);
  RK_OutStream out;
  rk_write(out, *converter);
  return out.bytes();
}

std::vector<unsigned char> fit_error_record(const char* left_eye_label) {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  static_cast<RK_AnnoModel2D&>(fields) = reduced_face(left_eye_label);
  fields.m_vector = Flat(fields);
  RK_LS regressor = ZeroStage(RK_LS::kSamples, kFaceSamples, 1);
  regressor.m_base[0] = 0.125f;
  return FitErrorBytes(fields, regressor);
}

// The head-check template: only FACE takes part.
RK_AnnoModel2D outline_template() {
  RK_AnnoModel2D model = FramePicture(RK_Vector3D(0, 0, 0));
  for (std::int32_t a = 0; a < model.count(); ++a) model[a].used = model[a].label == "FACE";
  return model;
}

std::vector<unsigned char> auto_mesh_record(SyntheticHeadCheck head_check) {
  RK_AutoMesh mesh;
  mesh.template_model = outline_template();
  FillTextureModel(mesh.texture_models.append_slot(), kSyntheticCanonicalRows, kSyntheticCanonicalCols);
  RK_Sampler2D& sampler = mesh.texture_models[0].sampler;
  for (std::int32_t k = 0; k < sampler.sample_count(); ++k) {
    RK_TRIANGLE& corners = sampler.samples[k].triangle;
    for (std::int32_t& index : corners.index) {
      index = head_check == SyntheticHeadCheck::accepts ? kOutlineQuad[index] : 0;
    }
  }
  std::vector<RK_Vector> outlines;
  for (float yaw : {-20.0f, 0.0f, 20.0f}) {
    RK_AnnoModel2D picture = FramePicture(RK_Vector3D(0, yaw, 0));
    picture.copy_used_flags(outline_template());
    outlines.push_back(Flat(picture));
  }
  mesh.SetShapeModel(TrainedShapeModel(outline_template(), outlines, 99.0f));
  RK_OutStream out;
  rk_write(out, mesh);
  return out.bytes();
}

}  // namespace

SyntheticPack synthetic_ktr(const std::vector<unsigned char>& head_cascade,
                            const std::vector<unsigned char>& verify_cascade, SyntheticHeadCheck head_check,
                            const char* left_eye_label) {
  const bool accepts = head_check == SyntheticHeadCheck::accepts;
  const std::vector<std::vector<unsigned char>> records = {
      {1, 0, 0, 0},
      head_cascade,
      accepts ? accepting_cascade(verify_cascade) : verify_cascade,
      pose_set_record(),
      regressor_cascade_record(left_eye_label),
      converter_record(left_eye_label),
      fit_error_record(left_eye_label),
      auto_mesh_record(head_check),
  };
  SyntheticPack pack;
  for (const std::vector<unsigned char>& record : records) {
    pack.bytes.insert(pack.bytes.end(), record.begin(), record.end());
    pack.record_ends.push_back(pack.bytes.size());
  }
  return pack;
}
