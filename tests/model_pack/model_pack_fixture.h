#pragma once
// The model-pack records built from the synthetic face (synthetic_ibug.h):
// its mean face, pictures of it every 10 degrees as training shapes, and the
// converter, head check and pose set built from them, with their record
// bytes.

#include <memory>
#include <vector>

#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/HeadCheckBuilder.h"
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
