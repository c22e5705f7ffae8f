#include "image/grey_image.h"

#include <algorithm>
#include <vector>

#include "image/RK_Bilinear.h"

void ToGrey(const RK_Array2D<RK_Colour>& image, RK_Array2D<unsigned char>& grey) {
  grey.resize(image.first_row(), image.last_row(), image.first_col(), image.last_col());
  if (image.empty()) return;
  for (std::int32_t r = image.first_row(); r <= image.last_row(); ++r) {
    const RK_Colour* src = image[r];
    unsigned char* dst = grey[r];
    for (std::int32_t c = image.first_col(); c <= image.last_col(); ++c) {
      dst[c] = static_cast<unsigned char>((src[c].c[0] + src[c].c[1] + src[c].c[2]) / 3);
    }
  }
}

void ResampleGrey(RK_Array2D<unsigned char>& grey, std::int32_t rows, std::int32_t cols) {
  if (rows == grey.rows() && cols == grey.cols()) return;
  RK_Array2D<unsigned char> result(std::max(rows, 0), std::max(cols, 0));
  if (!result.empty()) {
    // x = (j + 0.5) * (cols / cols'), y = (i + 0.5) * (rows / rows'), the ratios in single precision.
    const float col_ratio = static_cast<float>(grey.cols()) / static_cast<float>(cols);
    const float row_ratio = static_cast<float>(grey.rows()) / static_cast<float>(rows);
    std::vector<float> xs(static_cast<std::size_t>(cols));
    std::vector<float> ys(static_cast<std::size_t>(rows));
    for (std::int32_t j = 0; j < cols; ++j) xs[static_cast<std::size_t>(j)] = (static_cast<float>(j) + 0.5f) * col_ratio;
    for (std::int32_t i = 0; i < rows; ++i) ys[static_cast<std::size_t>(i)] = (static_cast<float>(i) + 0.5f) * row_ratio;
    RK_Bilinear<unsigned char> sampler(grey, 0);
    sampler.SampleGrid(xs, ys, result);
  }
  grey = result;
}
