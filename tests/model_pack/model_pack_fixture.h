#pragma once
// The model-pack records built from the synthetic face (synthetic_ibug.h):
// its mean face, pictures of it every 10 degrees as training shapes, and the
// converter, head check and pose set built from them, with their record
// bytes.

#include <memory>
#include <string>
#include <vector>

#include "fit/RK_LS.h"
#include "tests/fit/cascade_fixtures.h"

#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/HeadCheckBuilder.h"
#include "tools/model_pack/KtrAssembly.h"
#include "tools/model_pack/LandmarkTrainingSet.h"
#include "tools/model_pack/PoseSetBuilder.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/converter_writers.h"
#include "tools/writers/head_check_writers.h"
#include "tools/writers/pose_set_writers.h"

struct BuiltPack {
  MeanFace3D face = synthetic_ibug::Mean();
  std::vector<RK_AnnoModel2D> shapes = synthetic_ibug::TrainingShapes(face);
  ConverterBins bins;
  std::unique_ptr<RK_AnnoConverter> converter = BuildConverter(face, shapes, bins, 99.0f);
  std::unique_ptr<RK_AutoMesh> head_check = BuildHeadCheck(face, shapes, CanonicalFrame());
  RK_PoseSet pose_set;
  bool pose_set_built = head_check && BuildPoseSet(face, PoseGrid(), head_check->texture_models[0].sampler, pose_set);

  std::vector<unsigned char> converter_bytes() const {
    RK_OutStream out;
    rk_write(out, *converter);
    return out.bytes();
  }
  std::vector<unsigned char> head_check_bytes() const {
    RK_OutStream out;
    rk_write(out, *head_check);
    return out.bytes();
  }
  std::vector<unsigned char> pose_set_bytes() const {
    RK_OutStream out;
    return rk_write(out, pose_set) ? out.bytes() : std::vector<unsigned char>();
  }
};

// A regressor cascade over `reduced` whose one stage moves nothing.
inline std::vector<unsigned char> StillRegressorCascadeBytes(const RK_AnnoModel2D& reduced) {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  fields.m_mean_model = reduced;
  fields.m_mean_vector = FrameFlat(reduced);
  const std::vector<RK_LS> stages = {ZeroStage(RK_LS::kSamples, kFaceSamples, fields.m_mean_vector.length())};
  return CascadeBytes(fields, Pointers(stages));
}

// A fit-error model over `reduced` that answers 0.
inline std::vector<unsigned char> ZeroFitErrorModelBytes(const RK_AnnoModel2D& reduced) {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  static_cast<RK_AnnoModel2D&>(fields) = reduced;
  fields.m_vector = FrameFlat(reduced);
  return FitErrorBytes(fields, ZeroStage(RK_LS::kSamples, kFaceSamples, 1));
}

// The records of a KTR.data: the model pack's cascades, the built records,
// and a regressor cascade and fit-error model over the converter's reduced
// layout.
inline KtrRecords SyntheticKtrRecords(const BuiltPack& built) {
  const std::string models = std::string(OSPREL_BINARY_DIR) + "/models/";
  const RK_AnnoModel2D& reduced = built.converter->ReducedTemplate();
  KtrRecords records;
  records.head_cascade = ReadFileBytes(models + "head.cascade");
  records.verify_cascade = ReadFileBytes(models + "verify.cascade");
  records.pose_set = built.pose_set_bytes();
  records.regressor_cascade = StillRegressorCascadeBytes(reduced);
  records.converter = built.converter_bytes();
  records.fit_error = ZeroFitErrorModelBytes(reduced);
  records.auto_mesh = built.head_check_bytes();
  return records;
}
