#pragma once
// RK_SPM: a set of annotations defined on the head mesh by vertex numbers,
// an index array, a list of singular value decompositions and an angle
// range, carried by the pose set. The library reads and keeps it; nothing
// evaluates it. Only the version, the annotations, the index array, the
// decompositions and the first two angle values come from the record; the
// other members keep their construction values.
// The object owns all its members. Thread safety: none (one engine, one
// thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_SVD.h"
#include "core/RK_String.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_IndexedAnnoModel.h"

class RK_SPM {
 public:
  static constexpr std::int32_t kVectorCount = 5;
  // version, an empty indexed model, an empty index array, no
  // decompositions and the two angle values.
  static constexpr std::size_t kMinRecordBytes =
      4 + RK_IndexedAnnoModel::kMinRecordBytes + RK_Array<unsigned int>::kMinRecordBytes + 4 + 4 + 4;

  virtual ~RK_SPM() = default;

  // SPM record: int32 version, the indexed annotation model record, the
  // Array record of uint32 indices, the List record of RK_SVD records, then
  // the first and second angle as int32. Null at the first failing field; a
  // list whose element fails is left empty.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  std::int32_t version = 1;
  std::int32_t first_value = 256;
  std::int32_t second_value = 0;
  RK_IndexedAnnoModel annotations;
  RK_Array<unsigned int> indices;
  RK_List<RK_SVD> decompositions;
  std::int32_t angle_min = -30;
  std::int32_t angle_max = 30;
  std::int32_t angle_third = 0;
  RK_Vector vectors[kVectorCount];
  RK_String name;
  RK_IndexedAnnoModel second_annotations;
  RK_Vector3D carried_vector{7.0f, 7.0f, 7.0f};
};
