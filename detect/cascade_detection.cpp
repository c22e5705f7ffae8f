#include "detect/cascade_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "core/rk_round.h"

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
cv::Size limit_from_height(int limit_height, cv::Size base) {
  const std::int64_t product = static_cast<std::int64_t>(base.width) * limit_height;
  return cv::Size(round_pixels(static_cast<float>(product) / static_cast<float>(base.height)), limit_height);
}

// OpenCV's multi-scale detector splits each search into stripes and, on
// several threads, returns its grouped rectangles in an order that depends on
// which stripe finished first. One thread keeps the order fixed; the whole
// search runs on it (the picture-sized steps gain little from a second thread
// and would keep its workers spinning between calls).
class OpenCVSingleThreaded {
 public:
  OpenCVSingleThreaded() : m_saved(cv::getNumThreads()) {
    if (m_saved != 1) cv::setNumThreads(1);
  }
  ~OpenCVSingleThreaded() {
    if (m_saved != 1) cv::setNumThreads(m_saved);
  }
  OpenCVSingleThreaded(const OpenCVSingleThreaded&) = delete;
  OpenCVSingleThreaded& operator=(const OpenCVSingleThreaded&) = delete;

 private:
  int m_saved;
};

// Searches the window of an upright grey picture: equalises the window in
// place, runs the cascade and sets the box from the kept rectangle. Callers
// hold OpenCV to one thread.
int search(cv::Mat& upright, const cv::Rect& window, RK_CascadeClassifier& cascade, RK_NBox& box, float scale,
           int mode, float minprop, float maxprop) {
  cv::Mat view = upright(window);
  cv::equalizeHist(view, view);
  if (cascade.empty()) return 0;

  cv::Size min_size, max_size;
  cascade_size_limits(upright.rows, window.height, cascade.base_window(), minprop, maxprop, min_size, max_size);
  const int neighbours = mode <= 1 ? 3 : mode;
  const int flags = mode <= 1 ? 7 : 3;
  std::vector<cv::Rect> found;
  cascade.detector().detectMultiScale(view, found, static_cast<double>(scale), neighbours, flags, min_size, max_size);
  if (found.empty()) return 0;

  const cv::Rect kept = cascade_pick(found, mode);
  box.set(kept.x + window.x, kept.y + window.y, kept.width, kept.height, upright.rows, upright.cols);
  return static_cast<int>(found.size());
}

// Both forms: marks the box invalid, refuses a too small window, then
// searches the upright grey picture `upright()` gives, on one OpenCV thread.
// OpenCV's refusals (exceptions) end the search with nothing found.
template <class Upright>
int detect(int rows, int cols, Upright upright, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
           float width, float height, float scale, int mode, float minprop, float maxprop) {
  box.valid = false;
  cv::Rect window;
  if (!cascade_search_window(rows, cols, top, left, width, height, window)) return -1;
  try {
    OpenCVSingleThreaded single;
    cv::Mat grey = upright();
    return search(grey, window, cascade, box, scale, mode, minprop, maxprop);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

bool cascade_search_window(int rows, int cols, float top, float left, float width, float height, cv::Rect& window) {
  int h = round_pixels(static_cast<float>(rows) * height);
  int w = round_pixels(static_cast<float>(cols) * width);
  const int y0 = std::max(round_pixels(static_cast<float>(rows) * top), 0);
  const int x0 = std::max(round_pixels(static_cast<float>(cols) * left), 0);
  if (w < kSmallestWindow || h < kSmallestWindow) return false;
  if (static_cast<std::int64_t>(x0) + w >= cols) w = cols - x0 - 1;
  if (static_cast<std::int64_t>(y0) + h >= rows) h = rows - y0 - 1;
  if (w <= 0 || h <= 0) return false;
  window = cv::Rect(x0, y0, w, h);
  return true;
}

void cascade_size_limits(int rows, int window_height, cv::Size base, float minprop, float maxprop, cv::Size& min_size,
                         cv::Size& max_size) {
  const int least = std::max(cvRound(0.15 * rows), kSmallestWindow);
  min_size = cv::Size(least, least);
  if (minprop > 0.0f) min_size = limit_from_height(round_pixels(static_cast<float>(window_height) * minprop), base);
  max_size = cv::Size(0, 0);
  if (maxprop > 0.0f) max_size = limit_from_height(round_pixels(static_cast<float>(window_height) * maxprop), base);
}

cv::Rect cascade_pick(const std::vector<cv::Rect>& found, int mode) {
  if (mode <= 1 || found.size() == 1) return found.front();
  std::int64_t x = 0, y = 0, w = 0, h = 0;
  for (const cv::Rect& r : found) {
    x += r.x;
    y += r.y;
    w += r.width;
    h += r.height;
  }
  const float n = static_cast<float>(found.size());
  return cv::Rect(rk_round(static_cast<float>(x) / n), rk_round(static_cast<float>(y) / n),
                  rk_round(static_cast<float>(w) / n), rk_round(static_cast<float>(h) / n));
}

int detect_grey(RK_Array2D<unsigned char>& grey, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                float width, float height, float scale, int mode, float minprop, float maxprop) {
  auto upright = [&] { return cv::Mat(grey.rows(), grey.cols(), CV_8UC1, grey.block()); };
  return detect(grey.rows(), grey.cols(), upright, cascade, box, top, left, width, height, scale, mode, minprop,
                maxprop);
}

int detect_colour(const RK_Image& picture, RK_CascadeClassifier& cascade, RK_NBox& box, float top, float left,
                  float width, float height, float scale, int mode, float minprop, float maxprop) {
  auto upright = [&] {
    // OpenCV only reads through this header: the picture is wrapped, not copied.
    const cv::Mat colour(picture.rows(), picture.cols(), CV_8UC4, const_cast<RK_Colour*>(picture.block()));
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGRA2GRAY);
    cv::flip(grey, grey, 0);
    return grey;
  };
  return detect(picture.rows(), picture.cols(), upright, cascade, box, top, left, width, height, scale, mode, minprop,
                maxprop);
}
