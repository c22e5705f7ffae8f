#pragma once
// The small geometry between the pipeline's stages: mapping normalised
// points to the caller's pixels, the eye guesses inside a head box, and the
// first refinement stage of the later passes.

#include <cstdint>

#include "core/RK_NBox.h"
#include "core/RK_Transform2D.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"

// (u, v) normalised -> caller pixels of a rows x cols buffer: x = u * cols;
// y = (1 - v) * rows when bottom_up is exactly 0, else v * rows.
RK_Vector2D to_caller(const RK_Vector2D& p, std::int32_t rows, std::int32_t cols, std::int32_t bottom_up);

struct RK_EyeGuesses {
  RK_Vector2D right;  // the subject's right eye, on the picture's left
  RK_Vector2D left;
};

// Eye guesses at 35 % and 65 % of the box width, 60 % of its height.
RK_EyeGuesses eye_guesses(const RK_NBox& box);

// Half the stage count, rounded half away from zero.
int first_refine_stage(int stage_count);

// Places a shape on two eye points: the similarity that takes the shape's
// eye centres (and their midpoint) onto the guesses, fitted in pixels of a
// picture of size s = (cols, rows), is applied to every point. A shape
// without a "RIGHT EYE" or "LEFT EYE" annotation stays where it is.
void place_on_eyes(RK_AnnoModel2D& shape, const RK_Vector2D& s, const RK_EyeGuesses& guesses);

// The same placement for an owner that places a shape on every picture: the
// fit's point triples (flat right, midpoint, left) and its transform are
// kept from call to call, so a placement allocates nothing.
class RK_EyePlacement {
 public:
  void Place(RK_AnnoModel2D& shape, const RK_Vector2D& s, const RK_EyeGuesses& guesses);

 private:
  RK_Vector m_source;
  RK_Vector m_target;
  RK_Transform2D m_transform;
};
