#pragma once
// RK_FaceLoc: one face that the neural finder reported inside a head crop,
// with its corners, centre and eyes normalised to the crop (x from the left,
// y from the bottom, 0 .. 1). The right eye is the subject's right eye, on the
// left of the picture.
//
// RK_FaceLocLists sorts the faces of one crop into three lists (both eyes
// found; one found and the other mirrored across the box; none found and
// both placed by proportion), each ordered by decreasing box diagonal with
// earlier faces first among equals, and picks the best face.
// Thread safety: none.

#include <cstdint>
#include <vector>

#include "core/RK_Vector2D.h"
#include "detect/XFaceRecord.h"

class RK_FaceLoc {
 public:
  // Eyes placed by proportion when neither is found: 0.23 of the box width
  // either side of its centre, 0.87 of its height above its bottom edge.
  static constexpr double kEyeSpread = 0.23;
  static constexpr double kEyeHeight = 0.87;

  // The face of a record in crop pixels (top-down) of a crop of rows x cols;
  // false when a side of its box is not strictly inside the crop (0 .. 1
  // exclusive once normalised), leaving `face` in an unspecified state.
  // Eyes come from the record's found flags (1 found; 0 or -1 not found)
  // and, where missing, by mirroring or by proportion.
  static bool FromRecord(const XFaceRecord& record, std::int32_t rows, std::int32_t cols, RK_FaceLoc& face);

  RK_Vector2D right_eye{0.35f, 0.65f};
  RK_Vector2D left_eye{0.65f, 0.65f};
  bool right_eye_found = true;
  bool left_eye_found = true;
  RK_Vector2D bottom_left{0.25f, 0.25f};
  RK_Vector2D top_right{0.75f, 0.75f};
  RK_Vector2D bottom_right{0.75f, 0.25f};
  RK_Vector2D top_left{0.25f, 0.75f};
  RK_Vector2D centre;
  RK_Vector2D eye_midpoint;  // set when both eyes are found
  std::int32_t reserved = 0;
  std::int32_t reserved_index = -1;
  float diagonal = 0.0f;  // of the face box, in crop pixels
};

class RK_FaceLocLists {
 public:
  // Adds the face of a record (see RK_FaceLoc::FromRecord); false, adding
  // nothing, when its box touches the crop's border.
  bool Add(const XFaceRecord& record, std::int32_t rows, std::int32_t cols);
  // The first face of the both-eyes list, else of the one-eye list, else of
  // the no-eye list; null when all are empty.
  const RK_FaceLoc* Best() const;

 private:
  std::vector<RK_FaceLoc> m_lists[3];
};
