#include "tools/writers/photo_sources.h"

#include <fstream>
#include <sstream>
#include <vector>

RK_Image rk_engine_image(const cv::Mat& bgr) {
  RK_Image image(bgr.rows, bgr.cols);
  for (int r = 0; r < bgr.rows; ++r) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(bgr.rows - 1 - r);
    for (int c = 0; c < bgr.cols; ++c) image[r][c] = RK_Colour(row[c][0], row[c][1], row[c][2], 255);
  }
  return image;
}

bool rk_read_pts_eyes(const std::string& path, cv::Point2f& right, cv::Point2f& left) {
  std::ifstream file(path);
  std::string line;
  std::vector<cv::Point2f> points;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    float x = 0, y = 0;
    if (fields >> x >> y) points.emplace_back(x, y);
  }
  if (points.size() != 68) return false;
  right = left = cv::Point2f();
  for (int i = 0; i < 6; ++i) {
    right += points[static_cast<std::size_t>(36 + i)] / 6.0f;
    left += points[static_cast<std::size_t>(42 + i)] / 6.0f;
  }
  return true;
}
