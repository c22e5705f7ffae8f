#pragma once
// RK_SingleHead: the results of the last processed picture. The engine owns
// one; the exported getters hand out addresses of its point members, which
// therefore never move. The pipeline fills the fields; `head_ok` says whether
// the getters may answer. Thread safety: none.

#include <cstdint>

#include "core/RK_ObjectType.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "detect/RK_FaceDetection.h"
#include "fit/RK_AnnoModel2D.h"
#include "image/RK_Image.h"

class RK_SingleHead : public RK_ObjectType {
 public:
  int type_id() const override { return RK_TYPE_SINGLEHEAD; }

  bool head_ok = false;
  RK_FaceDetection detection;
  RK_Image image;  // the working picture, bottom row first
  std::int32_t im_type = 0;
  std::int32_t bottom_up = 0;
  RK_AnnoModel2D fitted;
  float fit_error = 0.0f;
  std::int32_t pose_index = 0;
  RK_Vector3D head_rotation;
  RK_Vector2D bottom_left;  // caller pixels from here on
  RK_Vector2D top_right;
  RK_Vector2D right_eye;
  RK_Vector2D left_eye;
  RK_AnnoModel2D annotations;
};
