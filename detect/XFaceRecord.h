#pragma once
// The neural face finder's plain records.
//
// XDetection: a 20 x 20 window at one pyramid level, by its top-left corner
// in that level's pixels; a level-L coordinate times 1.2^L is a coordinate of
// the searched buffer (level 0).
//
// XFaceRecord: one face as FindFaces reports it, in pixels of the searched
// top-down buffer. The right half of the face box holds the subject's left
// eye and the left half the subject's right eye. Eye coordinates are -1 when
// that eye was not found; the found flags are 1 (found), 0 (searched, not
// found) or -1 (the face was too small for the eye search).

#include <cstdint>

struct XDetection {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t level = 0;

  bool operator==(const XDetection& o) const { return x == o.x && y == o.y && level == o.level; }
};

struct XFaceRecord {
  std::int32_t left = 0;  // the face box: left x, top y, right x, bottom y
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t right_half_eye_x = -1;  // the eye found in the box's right half
  std::int32_t right_half_eye_y = -1;
  std::int32_t left_half_eye_x = -1;  // the eye found in the box's left half
  std::int32_t left_half_eye_y = -1;
  std::int32_t right_half_found = -1;
  std::int32_t left_half_found = -1;
};
