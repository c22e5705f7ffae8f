#pragma once
// RK_Image: a colour picture, an RK_Array2D of RK_Colour pixels plus three
// fields: `spare_setting` (100, copied, never read), `comment` (a fixed
// one-line text) and `background` (a borrowed colour used outside the
// picture when resampling; null by default, not owned).
// The engine's working image keeps the picture's bottom row as row 0.
// Thread safety: none.

#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_ObjectType.h"
#include "core/RK_String.h"
#include "image/RK_Colour.h"

class RK_Image : public RK_ObjectType, public RK_Array2D<RK_Colour> {
 public:
  RK_Image();
  RK_Image(std::int32_t rows, std::int32_t cols);
  RK_Image(const RK_Image& other) = default;
  RK_Image& operator=(const RK_Image& other) = default;
  ~RK_Image() override = default;

  int type_id() const override { return RK_TYPE_IMAGE; }

  std::int32_t spare_setting = 100;
  RK_String comment;
  const RK_Colour* background = nullptr;
};
