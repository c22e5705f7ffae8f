// Writes one valid record of every kind the data-file fuzz target reads, as
// its seeds: an annotation model, an indexed annotation model, a sampler, a
// regressor of each kind, regressor cascades over samples and over SURF
// features, a fit-error model, a head mesh, an SPM, a 3-D shape model, a
// head-check model, a pose set, a 2-D shape model and an annotation
// converter.
// Usage: record_seeds FOLDER

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/fit/annotation_fixtures.h"
#include "tests/fit/cascade_fixtures.h"
#include "tests/fit/converter_fixtures.h"
#include "tests/fit/regressor_fixtures.h"
#include "tests/image/sampler_fixtures.h"
#include "tests/pose/head_check_fixtures.h"
#include "tests/pose/mesh_fixtures.h"
#include "tests/pose/pose_set_fixtures.h"
#include "core/RK_InStream.h"
#include "fit/ReadRegressor.h"
#include "tools/writers/annotation_writers.h"
#include "tools/writers/converter_writers.h"
#include "tools/writers/fit_model_writers.h"
#include "tools/writers/head_check_writers.h"
#include "tools/writers/mesh_writers.h"
#include "tools/writers/pose_set_writers.h"
#include "tools/writers/sampler_writers.h"
#include "tools/writers/shape_model_writers.h"
#include "tools/writers/shape_model3d_writers.h"
#include "tools/writers/spm_writers.h"

namespace {

// Saves a record after checking that its reader takes it whole: a seed the
// reader refuses would leave the fuzz target's use of that kind untried.
template <class Model>
bool save(const std::string& path, const RK_OutStream& record) {
  Model model;
  RK_InStream in(record.bytes().data(), record.size());
  if (model.read(in) != &in || in.remaining() != 0) {
    std::fprintf(stderr, "record_seeds: the reader refuses %s\n", path.c_str());
    return false;
  }
  if (record.save(path)) return true;
  std::fprintf(stderr, "record_seeds: cannot write %s\n", path.c_str());
  return false;
}

// A regressor as its reader sees it: type code and record.
struct StoredRegressor {
  RK_InStream* read(RK_InStream& in) {
    RK_String error;
    return ReadRegressor(in, error) ? &in : nullptr;
  }
};

RK_OutStream annotation_model() {
  RK_Annotation2D face = Row(5, {0, 4});
  face.open = false;
  RK_OutStream out;
  rk_write(out, MakeModel({face, MakeAnnotation("RIGHT EYE\n", {{0.25f, 0.5f}, {0.5f, 0.5f}})}));
  return out;
}

RK_OutStream indexed_model() {
  RK_IndexedAnnoModel model;
  RK_IndexedAnnotation nose;
  nose.label = "NOSE";
  for (unsigned vertex : {3u, 1u, 4u, 1u, 5u}) nose.append(vertex);
  model.append(nose);
  RK_OutStream out;
  rk_write(out, model);
  return out;
}

RK_OutStream sampler() {
  RK_OutStream out;
  rk_write(out, SmallSampler());
  return out;
}

std::vector<RK_OutStream> regressors() {
  std::mt19937 rng(5);
  std::vector<RefTree> trees;
  std::vector<RefFern> ferns;
  RefTree tree;
  std::vector<RK_OutStream> records(5);
  rk_write_regressor(records[0], RandomGbt(rng, 3, 2, 6, 4, 3, trees));
  rk_write_regressor(records[1], RandomPdbf(rng, false, 2, 3, 4, 8, ferns));
  rk_write_regressor(records[2], RandomPdbt(rng, false, 3, 2, 3, 4, 8, trees));
  rk_write_regressor(records[3], RandomTreeRegressor(rng, 3, 6, 4, true, tree));
  rk_write_regressor(records[4], RandomLs(rng, RK_LS::kPixelDifferences, true, 3, 4, 8));
  return records;
}

// A cascade of two stages over samples, and one of linear stages over the
// SURF descriptors of its points.
std::vector<RK_OutStream> cascades() {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  std::vector<RK_OutStream> records(2);
  rk_write_cascade(records[0], fields, Pointers({UnitStage(3), ZeroStage(RK_LS::kSamples)}));
  fields.m_regressor_kind = RK_RegressorCascade::kLinearStages;
  rk_write_cascade(records[1], fields, Pointers({ZeroStage(RK_LS::kSurf, 64 * kFacePoints)}));
  return records;
}

RK_OutStream fit_error_model() {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  RK_OutStream out;
  rk_write_fit_error(out, fields, UnitStage(0));
  return out;
}

// The tiny fixture mesh, an SPM with one annotation and one decomposition,
// and a shape model around the mesh (no statistical model).
std::vector<RK_OutStream> pose_records() {
  std::vector<RK_OutStream> records(3);
  rk_write(records[0], TinyMesh(true));
  RK_SPM spm;
  RK_IndexedAnnotation chin;
  for (unsigned vertex : {0u, 2u, 4u}) chin.append(vertex);
  spm.annotations.append(chin);
  RK_Matrix a(3, 2);
  a[0][0] = 1.0f;
  a[1][1] = 2.0f;
  spm.decompositions.append(RK_SVD(a));
  rk_write(records[1], spm);
  RK_ShapeModel3D shape;
  shape.mesh = TinyMesh(false);
  rk_write(records[2], shape);
  return records;
}

// The fixture's head-check model: two texture models over a 4 x 5 raster.
RK_OutStream head_check_model() {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 4, 5, 2);
  RK_OutStream out;
  rk_write(out, mesh);
  return out;
}

// The tiny fixture pose set with its three default poses.
// The tiny fixture pose set with its three default poses, its lifter
// stored at `lifter_version` (below 4 the load builds the pose shapes; below
// 2 it rebuilds the barycentric tables too).
RK_OutStream pose_set(std::int32_t lifter_version) {
  RK_PoseSet set;
  RK_OutStream out;
  if (FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference())) {
    rk_write_pose_set(out, set, RK_PoseSet::kVersion, lifter_version);
  }
  return out;
}

// The synthetic face's converter with one template cell, and its output
// shape model.
std::vector<RK_OutStream> shape_records() {
  const std::unique_ptr<RK_AnnoConverter> converter = converter_fixture::SyntheticConverter();
  const RK_Vector frontal = converter->templates[0][0];
  converter->templates.resize(0, 0, 0, 0);
  converter->templates[0][0] = frontal;
  std::vector<RK_OutStream> records(2);
  rk_write(records[0], converter->shape_model);
  rk_write(records[1], *converter);
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = save<RK_AnnoModel2D>(folder + "/annotation-model.rec", annotation_model()) &&
            save<RK_IndexedAnnoModel>(folder + "/indexed-model.rec", indexed_model()) &&
            save<RK_Sampler2D>(folder + "/sampler.rec", sampler());
  const std::vector<RK_OutStream> stored = regressors();
  for (std::size_t kind = 0; kind < stored.size(); ++kind) {
    ok = ok && save<StoredRegressor>(folder + "/regressor-" + std::to_string(kind) + ".rec", stored[kind]);
  }
  const std::vector<RK_OutStream> fitters = cascades();
  ok = ok && save<RK_RegressorCascade>(folder + "/cascade-samples.rec", fitters[0]) &&
       save<RK_RegressorCascade>(folder + "/cascade-surf.rec", fitters[1]) &&
       save<RK_FitErrorModel>(folder + "/fit-error.rec", fit_error_model());
  const std::vector<RK_OutStream> pose = pose_records();
  ok = ok && save<RK_Mesh>(folder + "/mesh.rec", pose[0]) && save<RK_SPM>(folder + "/spm.rec", pose[1]) &&
       save<RK_ShapeModel3D>(folder + "/shape-model3d.rec", pose[2]) &&
       save<RK_AutoMesh>(folder + "/head-check.rec", head_check_model()) &&
       save<RK_PoseSet>(folder + "/pose-set.rec", pose_set(RK_PoseLifter::kVersion)) &&
       save<RK_PoseSet>(folder + "/pose-set-v3.rec", pose_set(3)) &&
       save<RK_PoseSet>(folder + "/pose-set-v1.rec", pose_set(1));
  const std::vector<RK_OutStream> shapes = shape_records();
  ok = ok && save<RK_ShapeModel2D>(folder + "/shape-model2d.rec", shapes[0]) &&
       save<RK_AnnoConverter>(folder + "/converter.rec", shapes[1]);
  return ok ? 0 : 1;
}
