#pragma once
// RK_Annotation2D: one labelled, ordered list of 2-D points (the outline of
// an eye, the nose, ...), in normalised image coordinates unless its owner
// says otherwise. The points are the RK_List base (block size 10), so their
// addresses stay fixed while the annotation lives. Thread safety: none.

#include <cstdint>

#include "core/RK_List.h"
#include "core/RK_ObjectType.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "image/RK_Colour.h"

class RK_Annotation2D : public RK_ObjectType, public RK_List<RK_Vector2D> {
 public:
  RK_Annotation2D() : RK_List<RK_Vector2D>(10) {}
  int type_id() const override { return RK_TYPE_ANNOTATION2D; }

  std::int32_t code = 1;
  RK_String label = "NONE";
  RK_List<int> anchors{4};
  bool reserved_flag = true;
  bool open = true;
  bool used = true;
  RK_Colour colour{0, 0, 255, 255};
};
