/*
 * Turns face boxes and eyes from top-down crop pixels into normalised, bottom-up positions and
 * ranks the results. Add converts a record through FromRecord, files the face by how many eyes
 * were found and keeps that list sorted, so Best needs only the front of the first non-empty list.
 */
#include "detect/RK_FaceLoc.h"

#include <cmath>

namespace {

bool strictly_inside(float v) { return v > 0.0f && v < 1.0f; }

// A point of the crop in pixels (top-down) normalised with y from the bottom.
RK_Vector2D normalised(std::int32_t x, std::int32_t y, float rows, float cols) {
  // The extra 1 puts the bottom pixel row at 0: with 100 rows, y = 99 gives 0 and y = 0 gives
  // 0.99.
  return {x / cols, (rows - y - 1) / rows};
}

// The eye on the other side of the box's vertical centre line.
RK_Vector2D mirrored(const RK_Vector2D& eye, const RK_FaceLoc& face) {
  // With sides at 0.2 and 0.6, an eye at x = 0.5 lands at 0.3.
  return {face.bottom_left.x + face.top_right.x - eye.x, eye.y};
}

}  // namespace

bool RK_FaceLoc::FromRecord(const XFaceRecord& record, std::int32_t rows, std::int32_t cols, RK_FaceLoc& face) {
  const float r = static_cast<float>(rows);
  const float c = static_cast<float>(cols);
  const float left = record.left / c;
  const float right = record.right / c;
  const float bottom = (r - record.bottom - 1) / r;
  const float top = (r - record.top - 1) / r;
  // A left of 0 or a bottom on the last row normalises to 0 and is refused.
  if (!strictly_inside(left) || !strictly_inside(right) || !strictly_inside(bottom) || !strictly_inside(top)) {
    return false;
  }
  face = RK_FaceLoc();
  face.bottom_left = {left, bottom};
  face.top_right = {right, top};
  face.bottom_right = {right, bottom};
  face.top_left = {left, top};
  face.centre = (face.bottom_left + face.top_right) / 2.0f;
  const float dx = static_cast<float>(record.left - record.right);
  const float dy = static_cast<float>(record.top - record.bottom);
  face.diagonal = std::sqrt(dx * dx + dy * dy);

  // The picture's right half holds the subject's left eye, hence the crossed names.
  face.left_eye_found = record.right_half_found == 1;
  face.right_eye_found = record.left_half_found == 1;
  if (face.left_eye_found) face.left_eye = normalised(record.right_half_eye_x, record.right_half_eye_y, r, c);
  if (face.right_eye_found) face.right_eye = normalised(record.left_half_eye_x, record.left_half_eye_y, r, c);

  if (face.left_eye_found && face.right_eye_found) {
    face.eye_midpoint = (face.left_eye + face.right_eye) / 2.0f;
  } else if (face.left_eye_found) {
    face.right_eye = mirrored(face.left_eye, face);
  } else if (face.right_eye_found) {
    face.left_eye = mirrored(face.right_eye, face);
  } else {
    const float d = static_cast<float>(kEyeSpread * (right - left));
    const float y = static_cast<float>(bottom + kEyeHeight * (top - bottom));
    face.right_eye = {face.centre.x - d, y};
    face.left_eye = {face.centre.x + d, y};
  }
  return true;
}

bool RK_FaceLocLists::Add(const XFaceRecord& record, std::int32_t rows, std::int32_t cols) {
  RK_FaceLoc face;
  if (!RK_FaceLoc::FromRecord(record, rows, cols, face)) return false;
  const std::int32_t found = (face.right_eye_found ? 1 : 0) + (face.left_eye_found ? 1 : 0);
  // Two eyes found select list 0, one list 1, none list 2: the order Best searches.
  std::vector<RK_FaceLoc>& list = m_lists[2 - found];
  auto place = list.begin();
  while (place != list.end() && !(place->diagonal < face.diagonal)) ++place;
  list.insert(place, face);
  return true;
}

const RK_FaceLoc* RK_FaceLocLists::Best() const {
  for (const std::vector<RK_FaceLoc>& list : m_lists) {
    // Points into the list, so a later Add can invalidate it.
    if (!list.empty()) return &list.front();
  }
  return nullptr;
}
