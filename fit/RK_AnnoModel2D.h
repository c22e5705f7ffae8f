#pragma once
// RK_AnnoModel2D: the set of annotations that describes one face (block size
// 10). Annotations keep their addresses while the model lives; clearing or
// reassigning the model frees them. Thread safety: none.

#include <cstdint>

#include "core/RK_List.h"
#include "core/RK_ObjectType.h"
#include "fit/RK_Annotation2D.h"

class RK_AnnoModel2D : public RK_ObjectType, public RK_List<RK_Annotation2D> {
 public:
  RK_AnnoModel2D() : RK_List<RK_Annotation2D>(10) {}
  int type_id() const override { return RK_TYPE_ANNOMODEL2D; }

  // Index of the first annotation whose label equals `label` (by the string
  // comparison rule), or -1.
  int find(const char* label) const {
    for (int i = 0; i < count(); ++i) {
      if ((*this)[i].label == label) return i;
    }
    return -1;
  }

  std::int32_t code = 1;
};
