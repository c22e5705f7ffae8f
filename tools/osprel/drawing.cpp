#include "tools/osprel/drawing.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Point2f at(const Point& p) { return cv::Point2f(p.x, p.y); }

cv::Mat as_colour(const cv::Mat& picture) {
  cv::Mat colour;
  if (picture.channels() == 1) {
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
  } else if (picture.channels() == 4) {
    cv::cvtColor(picture, colour, cv::COLOR_BGRA2BGR);
  } else {
    colour = picture.clone();
  }
  return colour;
}

}  // namespace

bool draw_results(const cv::Mat& picture, const PictureResult& r, const std::string& out_path) {
  cv::Mat canvas = as_colour(picture);
  const int thickness = std::max(1, std::min(canvas.rows, canvas.cols) / 300);
  if (r.has_head) {
    cv::rectangle(canvas, at(r.head_bottom_left), at(r.head_top_right), cv::Scalar(0, 200, 0), thickness);
  }
  for (const auto& a : r.annotations) {
    std::vector<cv::Point> outline;
    for (const auto& p : a.points) outline.emplace_back(cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)));
    cv::polylines(canvas, outline, false, cv::Scalar(255, 160, 0), thickness);
  }
  if (r.has_eyes) {
    const int radius = 2 * thickness + 1;
    cv::circle(canvas, at(r.right_eye), radius, cv::Scalar(0, 0, 255), -1);
    cv::circle(canvas, at(r.left_eye), radius, cv::Scalar(255, 0, 0), -1);
  }
  return cv::imwrite(out_path, canvas);
}
