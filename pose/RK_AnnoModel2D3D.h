#pragma once
// RK_AnnoModel2D3D: one stored head pose of the pose lifter. The annotations
// (the RK_AnnoModel2D base) hold 2-D points, positions in the head mesh's
// texture in fractions of its width and height; `points3d` holds, for each
// annotation in order, one 3-D point on the mesh per 2-D point. The record
// does not force the two to agree: an annotation may lack its 3-D list or
// have one of another length, and users take the common part.
// The model owns everything it holds; copies copy every member.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_AnnoModel2D.h"

class RK_AnnoModel2D3D : public RK_AnnoModel2D {
 public:
  // The value, the byte, the smallest annotation model record and an empty
  // list of 3-D point lists.
  static constexpr std::size_t kMinRecordBytes = 4 + 1 + RK_AnnoModel2D::kMinRecordBytes + 4;

  // Record: int32 `value`, one byte `flag`, the RK_AnnoModel2D record, then
  // the List record of List records of 3-D points. Null at the first failing
  // field.
  RK_InStream* read(RK_InStream& in);

  std::int32_t value = 1;
  std::uint8_t flag = 0;
  RK_List<RK_List<RK_Vector3D>> points3d;
};
