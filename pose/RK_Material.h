#pragma once
// RK_Material: the surface description a mesh feature carries for drawing:
// four colours (RGBA vectors), two scalars, five flag bytes, an integer and a
// 3-vector. The library stores and copies it; the renderer's callers replace
// it with the white material (MakeWhite) before drawing a mesh.
// The material owns its vectors. Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector3D.h"

class RK_Material {
 public:
  static constexpr std::int32_t kFlagCount = 4;
  // version, two scalars, five flag bytes, the integer, four empty vector
  // records and the 3-vector.
  static constexpr std::size_t kMinRecordBytes = 4 + 4 + 4 + 5 + 4 + 4 * RK_Vector::kMinRecordBytes + 12;

  RK_Material();
  RK_Material(const RK_Material&) = default;
  RK_Material& operator=(const RK_Material&) = default;
  virtual ~RK_Material() = default;

  // The white material: the first three colours (1, 1, 1, 1), first scalar 0,
  // the 3-vector (1, 1, 1); the other fields take their construction values
  // except the version, which is kept.
  void MakeWhite();

  // Material record: version, first and second scalar, the four flag bytes,
  // the single flag byte, the integer, the four colours as vector records and
  // the 3-vector. The colours keep whatever length their records give.
  RK_InStream* read(RK_InStream& in);

  std::int32_t version = 1;
  RK_Vector first_colour;
  RK_Vector second_colour;
  RK_Vector third_colour;
  float first_scalar = 128.0f;
  float second_scalar = 1.0f;
  std::uint8_t flags[kFlagCount] = {1, 0, 0, 1};
  std::int32_t number = 1;
  std::uint8_t flag = 0;
  RK_Vector fourth_colour;
  RK_Vector3D vector{0.2f, 0.2f, 0.2f};
};
