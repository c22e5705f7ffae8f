#include "tools/cascade_trainer/MbLbpFeature.h"

namespace {

// The sum of the cell in row `r`, column `c` of the feature's 3 x 3 grid.
int CellSum(const cv::Mat& integral, cv::Point origin, const rk_cascade_rect& f, int r, int c) {
  const int x0 = origin.x + f.x + c * f.width, y0 = origin.y + f.y + r * f.height;
  const int* top = integral.ptr<int>(y0);
  const int* bottom = integral.ptr<int>(y0 + f.height);
  return top[x0] - top[x0 + f.width] - bottom[x0] + bottom[x0 + f.width];
}

// The outer cells in bit order, most significant first: (row, column).
constexpr int kOuterCells[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

}  // namespace

std::uint8_t MbLbpCode(const cv::Mat& integral, cv::Point origin, const rk_cascade_rect& feature) {
  const int centre = CellSum(integral, origin, feature, 1, 1);
  unsigned code = 0;
  for (const auto& cell : kOuterCells) {
    code = (code << 1) | (CellSum(integral, origin, feature, cell[0], cell[1]) >= centre ? 1u : 0u);
  }
  return static_cast<std::uint8_t>(code);
}

std::vector<rk_cascade_rect> AllMbLbpFeatures(int width, int height) {
  std::vector<rk_cascade_rect> features;
  for (int h = 1; 3 * h <= height; ++h)
    for (int w = 1; 3 * w <= width; ++w)
      for (int y = 0; y + 3 * h <= height; ++y)
        for (int x = 0; x + 3 * w <= width; ++x) features.push_back({x, y, w, h});
  return features;
}
