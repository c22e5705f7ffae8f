#pragma once
// Cascade detection: one head box from a picture, a search window given as
// proportions of the picture, size limits given as proportions of the window
// height, a scale step and a neighbours mode.
//
// Both forms return -1 when the search window is under 5 pixels either way
// (or lies outside the picture), 0 when nothing was found (also for an empty
// cascade, a scale step not above 1, or when working storage cannot grow),
// else the number of detections; the box is then set in the whole picture's
// normalised coordinates. Below 1 the box keeps its corners and only loses
// its valid flag.
//
// Mode 1 or less takes the largest detection, the first of equals in the
// order OpenCV's multi-scale detector returns them on one thread (neighbour
// threshold 3). Its flags value 7 asks OpenCV for the biggest object, which
// OpenCV 4 does only for old-format cascades: for an LBP cascade it returns
// every group, smallest scale first, so the first would be a bystander or a
// small false box before the subject's head. Above 1 the search averages
// all detections (the mode is the neighbour threshold). The
// search itself is the library's own (RK_LbpCascadeEvaluator), run on the
// library's worker threads; its results do not depend on their number.

#include <vector>

#include "core/RK_Array2D.h"
#include "core/RK_NBox.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/rk_rect.h"
#include "image/RK_Image.h"

// The engine's colour picture (bottom row first, blue, green, red, opacity):
// converted to grey, turned upright, then searched as detect_grey does.
int detect_colour(const RK_Image& picture, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                  float width, float height, float scale, int mode, float minprop, float maxprop);

// An upright 8-bit grey picture (row 0 at the top). The search window's
// histogram is equalised in place: the picture is changed inside the window.
int detect_grey(RK_Array2D<unsigned char>& grey, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                float width, float height, float scale, int mode, float minprop, float maxprop);

// The steps of a search, for callers that need them one at a time.

// The search window in pixels of a picture of rows by cols: each edge and
// size rounded half away from zero, under 5 pixels either way refused, then
// clamped to the picture one pixel short of its right and bottom edges.
// False when refused, or when nothing of the window is left after clamping.
bool cascade_search_window(int rows, int cols, float top, float left, float width, float height, rk_rect& window);

// Size limits for a window `window_height` pixels high in a picture of `rows`
// rows, for a cascade whose base window is `base` (width, height). The
// default minimum is 0.15 of the picture's rows (ties to even, at least 5);
// a positive minprop or maxprop sets the limit's height from the window
// height and its width from the base window's aspect. A maximum of (0, 0)
// means none.
void cascade_size_limits(int rows, int window_height, rk_size base, float minprop, float maxprop, rk_size& min_size,
                         rk_size& max_size);

// The rectangle a search keeps from its detections (not empty): the largest
// (the first of equals) for mode 1 or less, else the average of all, rounded
// half away from zero.
rk_rect cascade_pick(const std::vector<rk_rect>& found, int mode);
