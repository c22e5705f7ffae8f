#pragma once
// RK_ShapeModel3D: the 3-D shape model the pose set holds: a head mesh, an
// index list, 3-D points and an optional principal-component model. It is
// read and kept; nothing evaluates it. The carried values are stored only.
//
// The model owns its mesh, arrays and statistical model (null when the
// record has none). Not copyable. Thread safety: none (one engine, one
// thread).

#include <cstdint>
#include <memory>

#include "core/RK_Array.h"
#include "core/RK_InStream.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_StatModel.h"
#include "pose/RK_Mesh.h"

class RK_ShapeModel3D {
 public:
  static constexpr std::int32_t kVersion = 2;
  // Records before this version have no flag byte.
  static constexpr std::int32_t kFlagVersion = 2;
  static constexpr std::int32_t kPrincipalComponents = 1;

  RK_ShapeModel3D() = default;
  RK_ShapeModel3D(const RK_ShapeModel3D&) = delete;
  RK_ShapeModel3D& operator=(const RK_ShapeModel3D&) = delete;
  virtual ~RK_ShapeModel3D() = default;

  // Record: int32 version; a flag byte only from version 2 (the flag is 1
  // otherwise); int32 model type; the three carried int32; the carried
  // float32 and int32; the mesh record; the vector; the Array record of
  // uint32 indices; the Array record of 3-D points; a has-model byte and,
  // when it is not 0, an RK_PCA record that becomes the statistical model.
  // A has-model byte with a model type other than 1 fails without a
  // message; without a model the statistical model is null. The version is
  // kVersion after a successful read.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  std::int32_t version = kVersion;
  std::uint8_t flag = 1;
  RK_Mesh mesh;
  RK_Array<unsigned int> indices;
  std::unique_ptr<RK_StatModel> statistical_model;
  std::int32_t model_type = kPrincipalComponents;
  std::int32_t carried_ints[3] = {0, -1, 0};
  RK_Vector vector;
  RK_Array<RK_Vector3D> points;
  float carried_float = 98.0f;
  std::int32_t carried_int = -1;

 private:
  RK_InStream* ReadHeader(RK_InStream& in);
  RK_InStream* ReadStatModel(RK_InStream& in);
};
