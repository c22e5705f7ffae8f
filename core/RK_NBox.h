#pragma once
// RK_NBox: a head box in normalised image coordinates (x = column / cols from
// the left edge, y = row / rows from the bottom edge). Invalid until set.
// Thread safety: none.

#include <cstdint>

#include "core/RK_ObjectType.h"
#include "core/RK_Vector2D.h"

class RK_NBox : public RK_ObjectType {
 public:
  int type_id() const override { return RK_TYPE_NBOX; }

  // Sets the box from the pixel rectangle (x, y, w, h) whose top-left pixel
  // is at column x, row y of an upright picture of rows by cols (row 0 at
  // the top). All divisions are in float.
  void set(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t rows, std::int32_t cols);

  RK_Vector2D bottom_left;
  RK_Vector2D bottom_right;
  RK_Vector2D top_left;
  RK_Vector2D top_right;
  RK_Vector2D centre;
  RK_Vector2D size;  // (width, height) as fractions of the picture
  bool valid = false;
};
