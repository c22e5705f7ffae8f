#pragma once
// Multi-block local binary patterns as OpenCV's LBP cascade evaluates them.
//
// A feature is a rectangle (x, y, width, height) in base-window pixels: the
// top-left cell of a 3 x 3 grid of cells of that size. Its code compares the
// pixel sum of each outer cell with the centre cell's sum (outer >= centre
// sets the bit), reading the cells clockwise from the top-left one: top-left
// 128, top 64, top-right 32, right 16, bottom-right 8, bottom 4, bottom-left
// 2, left 1. Sums are read from a 32-bit integral image (cv::integral, one
// row and column more than the picture), so the code is exactly the one the
// detector computes on the same pixels.
//
// Thread safety: no state.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/RK_Cascade.h"

// The code of `feature` for the window whose top-left pixel is `origin`, on
// an integral image (CV_32SC1) of a picture holding that whole window.
std::uint8_t MbLbpCode(const cv::Mat& integral, cv::Point origin, const rk_cascade_rect& feature);

// Every feature whose 3 x 3 cells fit in a base window of width x height, in
// a fixed order (cell height, cell width, y, x).
std::vector<rk_cascade_rect> AllMbLbpFeatures(int width, int height);
