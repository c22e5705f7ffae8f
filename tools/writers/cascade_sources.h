#pragma once
// Cascade sources for the model-building tools and the tests: an OpenCV LBP
// cascade (OpenCV's own XML or YAML cascade format) read into a cascade
// record, and the head framing that widens a face cascade's base window
// around its unchanged features.

#include <string>

#include "detect/RK_Cascade.h"

// A new base window of width by height with every feature moved by (dx, dy).
struct rk_cascade_frame {
  int width = 0;
  int height = 0;
  int dx = 0;
  int dy = 0;
};

// Reads an OpenCV LBP cascade from a file or from text, holding its values
// as OpenCV holds them once loaded (stage thresholds less 1e-5, in float).
// False, with the reason in `error`, when it cannot be read or is not a
// boosted LBP cascade whose parts agree.
bool rk_cascade_from_opencv_file(const std::string& path, RK_Cascade& cascade, std::string& error);
bool rk_cascade_from_opencv_text(const std::string& text, RK_Cascade& cascade, std::string& error);

// Parses "WxH+DX+DY" (for example "77x77+16+20"); false when malformed.
bool rk_parse_frame(const std::string& text, rk_cascade_frame& frame);

// Sets the base window (and the evaluator's) to the frame's size and moves
// every feature by its offset. False, with the cascade unchanged and the
// reason in `error`, when a feature would leave the new window.
bool rk_frame_cascade(RK_Cascade& cascade, const rk_cascade_frame& frame, std::string& error);
