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
#include "tests/pose/lifter_mesh_fixtures.h"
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

// The synthetic face's annotations in the order make_face_x keeps them
// (the irises dropped).
std::vector<Part> face_x_parts() {
  RK_AnnoModel2D kept = FramePicture(RK_Vector3D(0, 0, 0));
  kept.make_face_x();
  std::vector<Part> parts;
  for (std::int32_t a = 0; a < kept.count(); ++a) {
    for (const Part& part : FaceParts()) {
      if (kept[a].label == part.label) parts.push_back(part);
    }
  }
  return parts;
}

// The frontal picture, its left eye called `label`, in the reduced layout
// (which keeps no annotation of another name).
RK_AnnoModel2D reduced_face(const char* label, const std::vector<Part>& parts) {
  RK_AnnoModel2D model = with_left_eye(FramePicture(RK_Vector3D(0, 0, 0), parts), label);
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

const std::vector<RK_Vector3D> kPoseRotations = {RK_Vector3D(0, 0, 0), RK_Vector3D(0, 30, 0), RK_Vector3D(0, -30, 0),
                                                 RK_Vector3D(20, 0, 0), RK_Vector3D(-20, 0, 0)};

// A pose set whose pose shapes are the face's pictures in the output layout.
void fill_pose_set(RK_PoseSet& set, const std::vector<Part>& parts) {
  const RK_Vector reference = Flat(FramePicture(RK_Vector3D(0, 0, 0), parts));
  std::vector<FixturePose> poses;
  for (const RK_Vector3D& r : kPoseRotations) poses.push_back({r, AlignedTo(Flat(FramePicture(r, parts)), reference)});
  FillPoseSet(set, poses, reference);
}

std::vector<unsigned char> pose_set_record(const std::vector<Part>& parts) {
  RK_PoseSet set;
  fill_pose_set(set, parts);
  RK_OutStream out;
  rk_write(out, set);
  return out.bytes();
}

// The pose set with an on-mesh lifter (the grid mesh, the face's full
// layout on it) written at `lifter_version`; a version-4 record stores the
// shapes that lifter builds, which a read of an older record builds too.
// The pose images and the barycentric tables stay the small pose set's:
// one table per rotation, so no read rebuilds them.
std::vector<unsigned char> on_mesh_pose_set_record(const std::vector<Part>& parts, std::int32_t lifter_version) {
  RK_PoseSet set;
  fill_pose_set(set, parts);
  RK_PoseLifter& lifter = set.lifter;
  lifter.pose_models.clear();
  lifter.rotations.clear();
  lifter_mesh_fixture::FillOnMeshLifter(lifter, kPoseRotations);
  lifter.BuildTexturePolygonMap();
  if (lifter_version >= RK_PoseLifter::kShapesVersion && !lifter.BuildPoseShapes()) return {};
  RK_OutStream out;
  if (!rk_write_pose_set(out, set, set.version, lifter_version)) return {};
  return out.bytes();
}

// The face-model cascade fields over the reduced synthetic face.
std::vector<unsigned char> regressor_cascade_record(const char* left_eye_label, const std::vector<Part>& parts) {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  fields.m_mean_model = reduced_face(left_eye_label, parts);
  fields.m_mean_vector = Flat(fields.m_mean_model);
  const std::int32_t flat = fields.m_mean_vector.length();
  const std::vector<RK_LS> stages = {ZeroStage(RK_LS::kSamples, kFaceSamples, flat),
                                     ZeroStage(RK_LS::kSamples, kFaceSamples, flat)};
  return CascadeBytes(fields, Pointers(stages));
}

std::vector<unsigned char> converter_record(const char* left_eye_label, const std::vector<Part>& parts) {
  const std::unique_ptr<RK_AnnoConverter> converter = SyntheticConverter(parts);
  converter->output_template = with_left_eye(converter->output_template, left_eye_label);
  RK_OutStream out;
  rk_write(out, *converter);
  return out.bytes();
}

std::vector<unsigned char> fit_error_record(const char* left_eye_label, const std::vector<Part>& parts) {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  static_cast<RK_AnnoModel2D&>(fields) = reduced_face(left_eye_label, parts);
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

// The output set in the layout of `parts`, with the pose set given.
SyntheticPack assemble(const std::vector<unsigned char>& head_cascade, const std::vector<unsigned char>& verify_cascade,
                       SyntheticHeadCheck head_check, const char* left_eye_label, const std::vector<Part>& parts,
                       const std::vector<unsigned char>& pose_set) {
  const bool accepts = head_check == SyntheticHeadCheck::accepts;
  const std::vector<std::vector<unsigned char>> records = {
      {1, 0, 0, 0},
      head_cascade,
      accepts ? accepting_cascade(verify_cascade) : verify_cascade,
      pose_set,
      regressor_cascade_record(left_eye_label, parts),
      converter_record(left_eye_label, parts),
      fit_error_record(left_eye_label, parts),
      auto_mesh_record(head_check),
  };
  SyntheticPack pack;
  for (const std::vector<unsigned char>& record : records) {
    pack.bytes.insert(pack.bytes.end(), record.begin(), record.end());
    pack.record_ends.push_back(pack.bytes.size());
  }
  return pack;
}

}  // namespace

SyntheticPack synthetic_ktr(const std::vector<unsigned char>& head_cascade,
                            const std::vector<unsigned char>& verify_cascade, SyntheticHeadCheck head_check,
                            const char* left_eye_label) {
  return assemble(head_cascade, verify_cascade, head_check, left_eye_label, FaceParts(), pose_set_record(FaceParts()));
}

SyntheticPack synthetic_on_mesh_ktr(const std::vector<unsigned char>& head_cascade,
                                    const std::vector<unsigned char>& verify_cascade, std::int32_t lifter_version) {
  const std::vector<Part> parts = face_x_parts();
  const std::vector<unsigned char> pose_set = on_mesh_pose_set_record(parts, lifter_version);
  if (pose_set.empty()) return {};
  return assemble(head_cascade, verify_cascade, SyntheticHeadCheck::accepts, "LEFT EYE", parts, pose_set);
}
