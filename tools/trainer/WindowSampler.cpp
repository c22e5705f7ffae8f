/*
 * Reads a window of grey values out of a pyramid and then disturbs their brightness. SampleWindow
 * picks one level from the map's scale and fills a float array row by row; ApplyPhotometric takes
 * such an array with a Photometric, which RandomPhotometric can draw, and writes bytes. Values
 * stay floats between the two, so rounding to bytes happens once, at the end.
 */
#include "tools/trainer/WindowSampler.h"

#include <algorithm>
#include <cmath>

// Pyramid levels are at least 20 pixels either way, so x0 + 1 and y0 + 1 exist.
double SampleWindow(const GreyPyramid& pyramid, const Affine2& window_to_picture, int width, int height,
                    float* values) {
  const int top_level = pyramid.levels() - 1;
  // The level is the count of whole 1.2 steps in the scale: 1.5 gives log 1.5 / log 1.2 = 2.22, so
  // level 2. An enlarging map gives a negative count, clamped to 0. The 1e-9 keeps an exact power
  // of 1.2 from dropping a level through rounding.
  const int j = std::clamp(static_cast<int>(std::floor(std::log(window_to_picture.scale()) / std::log(1.2) + 1e-9)),
                           0, top_level);
  const cv::Mat level = pyramid.level(j);
  const cv::Mat base = pyramid.level(0);
  const double to_level = 1.0 / GreyPyramid::scale(j);
  int outside = 0;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const cv::Point2d p = window_to_picture({static_cast<double>(c), static_cast<double>(r)});
      if (p.x < -0.5 || p.y < -0.5 || p.x > base.cols - 0.5 || p.y > base.rows - 0.5) ++outside;
      const double x = std::clamp(p.x * to_level, 0.0, level.cols - 1.0);
      const double y = std::clamp(p.y * to_level, 0.0, level.rows - 1.0);
      // At the right edge x is cols - 1, so x0 becomes cols - 2 and fx 1, which reads the last
      // pixel without leaving the row.
      const int x0 = std::min(static_cast<int>(x), level.cols - 2), y0 = std::min(static_cast<int>(y), level.rows - 2);
      const int x1 = x0 + 1, y1 = y0 + 1;
      const double fx = x - x0, fy = y - y0;
      const unsigned char* row0 = level.ptr<unsigned char>(y0);
      const unsigned char* row1 = level.ptr<unsigned char>(y1);
      const double top = row0[x0] + (row0[x1] - row0[x0]) * fx;
      const double bottom = row1[x0] + (row1[x1] - row1[x0]) * fx;
      values[r * width + c] = static_cast<float>(top + (bottom - top) * fy);
    }
  }
  return static_cast<double>(outside) / (width * height);
}

Photometric RandomPhotometric(TrainRandom& random) {
  Photometric p;
  p.gain = random.log_uniform(0.75, 1.33);
  p.offset = random.uniform(-25, 25);
  p.gamma = random.log_uniform(0.75, 1.33);
  p.ramp_x = random.uniform(-30, 30);
  p.ramp_y = random.uniform(-30, 30);
  p.noise = random.chance(0.5) ? random.uniform(0, 4) : 0;
  return p;
}

void ApplyPhotometric(const float* values, int width, int height, const Photometric& change, TrainRandom& random,
                      unsigned char* window) {
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      double v = 255.0 * std::pow(std::clamp(values[r * width + c] / 255.0, 0.0, 1.0), change.gamma);
      v = 128 + change.gain * (v - 128) + change.offset;
      // The factors run from -0.5 to 0.5, so ramp_x 30 adds -15 at the left and 15 at the right;
      // width and height must exceed 1.
      v += change.ramp_x * (c / (width - 1.0) - 0.5) + change.ramp_y * (r / (height - 1.0) - 0.5);
      if (change.noise > 0) v += change.noise * random.normal();
      window[r * width + c] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0) + 0.5);
    }
  }
}
