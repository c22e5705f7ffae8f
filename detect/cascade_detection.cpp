#include "detect/cascade_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "core/rk_round.h"
#include "detect/grey_conversion.h"

namespace {

// Pixel measures beyond this are far outside any picture; clamping them keeps
// the integer arithmetic defined for any parameter a host may pass.
constexpr float kPixelLimit = 1073741824.0f;
constexpr int kSmallestWindow = 5;

// Rounds a pixel measure half away from zero (NaN counts as 0).
int round_pixels(float v) {
  if (std::isnan(v)) return 0;
  return rk_round(std::clamp(v, -kPixelLimit, kPixelLimit));
}

// A limit whose height is given: its width keeps the base window's aspect
// (integer product, float division).
rk_size limit_from_height(int limit_height, rk_size base) {
  const std::int64_t product = static_cast<std::int64_t>(base.width) * limit_height;
  return rk_size{round_pixels(static_cast<float>(product) / static_cast<float>(base.height)), limit_height};
}

// Searches the window of an upright grey picture (rows by cols, row 0 at
// `upright`): equalises the window in place, runs the cascade and sets the
// box from the kept rectangle.
int search(unsigned char* upright, int rows, int cols, const rk_rect& window, RK_CascadeClassifier& cascade,
           RK_NBox& box, float scale, int mode, float minprop, float maxprop) {
  unsigned char* view = upright + static_cast<std::ptrdiff_t>(window.y) * cols + window.x;
  rk_equalise_histogram(view, cols, window.height, window.width);
  if (cascade.empty()) return 0;

  rk_size min_size, max_size;
  cascade_size_limits(rows, window.height, cascade.base_window(), minprop, maxprop, min_size, max_size);
  const int neighbours = mode <= 1 ? 3 : mode;
  std::vector<rk_rect>& found = cascade.found();
  cascade.detect(view, cols, window.height, window.width, static_cast<double>(scale), neighbours, min_size, max_size,
                 found);
  if (found.empty()) return 0;

  const rk_rect kept = cascade_pick(found, mode);
  box.set(kept.x + window.x, kept.y + window.y, kept.width, kept.height, rows, cols);
  return static_cast<int>(found.size());
}

// Both forms: marks the box invalid, refuses a too small window, then
// searches the upright grey picture `upright()` gives. Storage that cannot
// grow ends the search with nothing found.
template <class Upright>
int detect(int rows, int cols, Upright upright, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
           float width, float height, float scale, int mode, float minprop, float maxprop) {
  box.valid = false;
  rk_rect window;
  if (!cascade_search_window(rows, cols, top, left, width, height, window)) return -1;
  try {
    return search(upright(), rows, cols, window, cascade, box, scale, mode, minprop, maxprop);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool cascade_search_window(int rows, int cols, float top, float left, float width, float height, rk_rect& window) {
  int h = round_pixels(static_cast<float>(rows) * height);
  int w = round_pixels(static_cast<float>(cols) * width);
  const int y0 = std::max(round_pixels(static_cast<float>(rows) * top), 0);
  const int x0 = std::max(round_pixels(static_cast<float>(cols) * left), 0);
  if (w < kSmallestWindow || h < kSmallestWindow) return false;
  if (static_cast<std::int64_t>(x0) + w >= cols) w = cols - x0 - 1;
  if (static_cast<std::int64_t>(y0) + h >= rows) h = rows - y0 - 1;
  if (w <= 0 || h <= 0) return false;
  window = rk_rect{x0, y0, w, h};
  return true;
}

void cascade_size_limits(int rows, int window_height, rk_size base, float minprop, float maxprop, rk_size& min_size,
                         rk_size& max_size) {
  const int least = std::max(static_cast<int>(std::nearbyint(0.15 * rows)), kSmallestWindow);
  min_size = rk_size{least, least};
  if (minprop > 0.0f) min_size = limit_from_height(round_pixels(static_cast<float>(window_height) * minprop), base);
  max_size = rk_size{0, 0};
  if (maxprop > 0.0f) max_size = limit_from_height(round_pixels(static_cast<float>(window_height) * maxprop), base);
}

rk_rect cascade_pick(const std::vector<rk_rect>& found, int mode) {
  if (found.size() == 1) return found.front();
  if (mode <= 1) {
    return *std::max_element(found.begin(), found.end(), [](const rk_rect& a, const rk_rect& b) {
      return static_cast<std::int64_t>(a.width) * a.height < static_cast<std::int64_t>(b.width) * b.height;
    });
  }
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  for (const rk_rect& r : found) {
    x += r.x;
    y += r.y;
    w += r.width;
    h += r.height;
  }
  const float n = static_cast<float>(found.size());
  return rk_rect{rk_round(static_cast<float>(x) / n), rk_round(static_cast<float>(y) / n),
                 rk_round(static_cast<float>(w) / n), rk_round(static_cast<float>(h) / n)};
}

int detect_grey(RK_Array2D<unsigned char>& grey, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                float width, float height, float scale, int mode, float minprop, float maxprop) {
  auto upright = [&] { return grey.block(); };
  return detect(grey.rows(), grey.cols(), upright, cascade, box, top, left, width, height, scale, mode, minprop,
                maxprop);
}

int detect_colour(const RK_Image& picture, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                  float width, float height, float scale, int mode, float minprop, float maxprop) {
  auto upright = [&] {
    rk_upright_grey(picture, cascade.upright());
    return cascade.upright().block();
  };
  return detect(picture.rows(), picture.cols(), upright, cascade, box, top, left, width, height, scale, mode, minprop,
                maxprop);
}
