// Fuzz target for the data-file readers: the bytes are read as an HS.data
// and as a KTR.data by one engine, as each record the fitting models are
// made of (annotation model, indexed annotation model, sampler, regressor),
// as the two fitting models (regressor cascade, fit-error model), as the
// shape model and the annotation converter, and as the pose records (head mesh, SPM, 3-D shape model, head-check model, pose
// set). Every
// reader must answer without crashing, aborting or allocating beyond what
// the bytes could fill, and whatever a reader accepts must be usable: a
// sampler samples a picture through its landmarks, a regressor predicts from
// an input as long as it says it reads, a cascade refines its mean shape on
// a picture, a fit-error model scores its own shape and a mesh builds its
// index lists, box and white copy, a head-check model warps a picture
// with its own template as the fitted face, a pose set selects each of
// its samplers and finds the pose of its own reference shape, a shape model
// fits its own mean shape and a converter converts its reduced template.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "core/RK_String.h"
#include "core/RK_Vector.h"
#include "engine/RK_Engine.h"
#include "fit/RK_AnnoConverter.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_FitErrorModel.h"
#include "fit/RK_IndexedAnnoModel.h"
#include "fit/RK_RegressorCascade.h"
#include "fit/RK_ShapeModel2D.h"
#include "fit/ReadRegressor.h"
#include "image/RK_Bilinear.h"
#include "image/RK_Sampler2D.h"
#include "pose/RK_AutoMesh.h"
#include "pose/RK_Mesh.h"
#include "pose/RK_PoseSet.h"
#include "pose/RK_SPM.h"
#include "pose/RK_ShapeModel3D.h"
#include "pose/head_warp.h"

namespace {

// Inputs longer than this are not worth building to try a regressor.
constexpr std::int32_t kLongestInput = 1 << 16;

void read_annotation_models(const std::uint8_t* data, std::size_t size) {
  RK_InStream plain(data, size);
  RK_AnnoModel2D model;
  if (model.read(plain)) {
    RK_Vector flat;
    model.flatten(RK_Vector2D(640.0f, 480.0f), flat, true, -1);
    model.unflatten(RK_Vector2D(640.0f, 480.0f), flat, true);
  }
  RK_InStream indexed(data, size);
  RK_IndexedAnnoModel indexed_model;
  indexed_model.read(indexed);
}

// A small grey picture with a different value in every pixel.
RK_Array2D<unsigned char> small_picture() {
  RK_Array2D<unsigned char> picture(16, 16);
  for (std::int32_t r = 0; r < 16; ++r) {
    for (std::int32_t c = 0; c < 16; ++c) picture[r][c] = static_cast<unsigned char>(r * 16 + c);
  }
  return picture;
}

void use_sampler(RK_Sampler2D& sampler) {
  RK_Array2D<unsigned char> picture = small_picture();
  RK_Bilinear<unsigned char> grey(picture);
  RK_Vector landmarks(2 * (sampler.max_landmark_index() + 1));
  for (std::int32_t k = 0; k < landmarks.length(); ++k) landmarks[k] = static_cast<float>(k % 17);
  RK_Vector values, codes;
  sampler.SampleValues(grey, landmarks, values);
  sampler.SampleCodes(grey, landmarks, codes);
  sampler.Paint(values, picture, true);
}

void read_sampler(const std::uint8_t* data, std::size_t size) {
  RK_InStream in(data, size);
  RK_Sampler2D sampler;
  if (sampler.read(in) && sampler.max_landmark_index() < kLongestInput) use_sampler(sampler);
}

void read_regressor(const std::uint8_t* data, std::size_t size) {
  RK_InStream in(data, size);
  RK_String error;
  const std::unique_ptr<RK_VectorRegressor> regressor = ReadRegressor(in, error);
  if (!regressor || regressor->max_input_index() >= kLongestInput) return;
  RK_Vector input(regressor->max_input_index() + 1);
  for (std::int32_t k = 0; k < input.length(); ++k) input[k] = static_cast<float>(k % 7) - 3.0f;
  RK_Vector output;
  regressor->Predict(output, input);
}

void read_fitting_models(const std::uint8_t* data, std::size_t size) {
  const RK_Array2D<unsigned char> picture = small_picture();
  RK_InStream cascade_bytes(data, size);
  RK_RegressorCascade cascade;
  if (cascade.Read(cascade_bytes)) {
    RK_AnnoModel2D shape = cascade.MeanShape(RK_Vector2D(16.0f, 16.0f), 0.5f);
    cascade.Refine(picture, shape, false, 0);
  }
  RK_InStream fit_error_bytes(data, size);
  RK_FitErrorModel fit_error;
  if (fit_error.Read(fit_error_bytes)) fit_error.FitError(picture, fit_error);
}

void read_shape_models(const std::uint8_t* data, std::size_t size) {
  RK_InStream shape_bytes(data, size);
  RK_ShapeModel2D shape;
  if (shape.Read(shape_bytes)) {
    RK_Vector moved = shape.mean_shape;
    moved *= 2.0f;
    shape.Fit(moved, 0);
  }
  RK_InStream converter_bytes(data, size);
  RK_AnnoConverter converter;
  if (converter.Read(converter_bytes)) {
    RK_AnnoModel2D reduced = converter.ReducedTemplate();
    converter.Convert(RK_Vector2D(640.0f, 480.0f), reduced);
  }
}

void use_mesh(const RK_Mesh& mesh) {
  RK_IndexLists lists;
  mesh.NeighbourLists(lists);
  mesh.TextureToVertexLists(lists);
  mesh.VertexToTextureLists(lists);
  RK_Mesh white = mesh;
  white.Whiten();
  white.ComputeBox();
}

void read_pose_models(const std::uint8_t* data, std::size_t size) {
  RK_InStream mesh_bytes(data, size);
  RK_Mesh mesh;
  if (mesh.Read(mesh_bytes)) use_mesh(mesh);
  RK_InStream spm_bytes(data, size);
  RK_SPM spm;
  spm.Read(spm_bytes);
  RK_InStream shape_bytes(data, size);
  RK_ShapeModel3D shape;
  if (shape.Read(shape_bytes)) use_mesh(shape.mesh);
}

void read_head_check_model(const std::uint8_t* data, std::size_t size) {
  RK_InStream in(data, size);
  RK_AutoMesh mesh;
  if (!mesh.Read(in)) return;
  const RK_Array2D<unsigned char> picture = small_picture();
  RK_AnnoModel2D fitted = mesh.ShapeModel().Template();
  RK_Array2D<unsigned char> face;
  WarpHead(mesh, picture, fitted, RK_Vector3D(0.0f, -45.0f, 0.0f), face);
}

void read_pose_set(const std::uint8_t* data, std::size_t size) {
  RK_InStream in(data, size);
  RK_PoseSet set;
  if (!set.Read(in)) return;
  for (std::int32_t type = 0; type < RK_PoseSet::kSamplerCount; ++type) set.SelectSampler(type);
  const RK_Vector2D frame(640.0f, 480.0f);
  const RK_Vector& reference = set.lifter.ReferenceShape();
  RK_AnnoModel2D fitted;
  RK_Annotation2D& face = fitted.append_slot();
  for (std::int32_t p = 0; p + 1 < reference.length(); p += 2) {
    face.append(RK_Vector2D(reference[p] / frame.x, reference[p + 1] / frame.y));
  }
  set.lifter.PoseIndex(frame, fitted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RK_Engine engine;
  RK_InStream head_search(data, size);
  engine.read_head_search(head_search);
  RK_InStream full(data, size);
  engine.read_full(full);
  read_annotation_models(data, size);
  read_sampler(data, size);
  read_regressor(data, size);
  read_fitting_models(data, size);
  read_shape_models(data, size);
  read_pose_models(data, size);
  read_head_check_model(data, size);
  read_pose_set(data, size);
  return 0;
}
