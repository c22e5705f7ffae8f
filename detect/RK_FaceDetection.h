#pragma once
// RK_FaceDetection: the detection record of one picture. Only `head_box`,
// where the head search writes the head it finds (normalised coordinates, y
// from the bottom), is used; the other fields are kept for the record's shape.
// Thread safety: none.

#include <cstdint>

#include "core/RK_NBox.h"
#include "core/RK_ObjectType.h"
#include "core/RK_Vector3D.h"

class RK_FaceDetection : public RK_ObjectType {
 public:
  int type_id() const override { return RK_TYPE_FACEDETECTION; }

  RK_NBox unused_box;
  RK_NBox head_box;
  std::int32_t reserved = 0;
  RK_NBox part_boxes[12];
  RK_Vector3D centre{0.5f, 0.5f, 0.5f};
};
