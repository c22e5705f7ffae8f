// XFaceFinder's two uses by the engine: eye points inside a head box and the
// neural check of a canonical face image.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/rk_round.h"
#include "detect/RK_FaceLoc.h"
#include "detect/XFaceFinder.h"

namespace {

constexpr std::int32_t kMinCropSide = 50;
constexpr unsigned char kOutsideGrey = 128;

// The head box's rows r0 .. r1 and columns k0 .. k1 in the picture (rows
// counted from the bottom, as the picture is stored).
struct CropBounds {
  std::int32_t r0 = 0, r1 = 0, k0 = 0, k1 = 0;
  std::int32_t rows() const { return r1 - r0 + 1; }
  std::int32_t cols() const { return k1 - k0 + 1; }
};

CropBounds crop_bounds(const RK_NBox& box, std::int32_t rows, std::int32_t cols) {
  CropBounds b;
  b.r0 = rk_round(box.bottom_left.y * rows);
  b.r1 = rk_round(box.top_right.y * rows);
  b.k0 = rk_round(box.bottom_left.x * cols);
  b.k1 = rk_round(box.top_right.x * cols);
  if (b.r0 > b.r1) std::swap(b.r0, b.r1);
  if (b.k0 > b.k1) std::swap(b.k0, b.k1);
  return b;
}

// The top-down grey crop: crop row t is picture row r0 + rows - 1 - t, each
// pixel the integer mean of its three colour channels, 128 off the picture.
void grey_crop(const RK_Image& image, const CropBounds& b, std::vector<unsigned char>& crop) {
  const std::int32_t rows = b.rows(), cols = b.cols();
  crop.assign(static_cast<std::size_t>(rows) * cols, kOutsideGrey);
  for (std::int32_t t = 0; t < rows; ++t) {
    const std::int32_t r = b.r0 + rows - 1 - t;
    if (r < 0 || r >= image.rows()) continue;
    const RK_Colour* line = image[image.first_row() + r] + image.first_col();
    unsigned char* out = crop.data() + static_cast<std::size_t>(t) * cols;
    for (std::int32_t i = std::max(0, -b.k0); i < cols && b.k0 + i < image.cols(); ++i) {
      const RK_Colour& p = line[b.k0 + i];
      out[i] = static_cast<unsigned char>((p.c[0] + p.c[1] + p.c[2]) / 3);
    }
  }
}

}  // namespace

bool XFaceFinder::LocateEyes(const RK_Image& image, const RK_NBox& head_box, RK_Vector2D& right_eye,
                             RK_Vector2D& left_eye) {
  const std::int32_t height = image.rows(), width = image.cols();
  if (height < kMinCropSide || width < kMinCropSide) return false;
  const CropBounds b = crop_bounds(head_box, height, width);
  const std::int32_t rows = b.rows(), cols = b.cols();
  if (rows < kMinCropSide || cols < kMinCropSide) return false;

  std::vector<unsigned char> crop;
  grey_crop(image, b, crop);
  const std::int32_t min_size = std::max(20, rk_round(rows * 0.6));
  std::int32_t max_size = rk_round(rows * 0.99);
  if (max_size < min_size) max_size = min_size + 1;
  std::vector<XFaceRecord> records;
  if (FindFaces(cols, rows, crop.data(), 0, cols - 1, 0, rows - 1, min_size, max_size, records) == 0) return false;

  RK_FaceLocLists lists;
  for (const XFaceRecord& record : records) lists.Add(record, rows, cols);
  const RK_FaceLoc* best = lists.Best();
  if (best == nullptr) return false;
  right_eye = {(best->right_eye.x * cols + b.k0) / width, (best->right_eye.y * rows + b.r0) / height};
  left_eye = {(best->left_eye.x * cols + b.k0) / width, (best->left_eye.y * rows + b.r0) / height};
  return true;
}

bool XFaceFinder::CheckHead(const RK_Array2D<unsigned char>& canonical) {
  const std::int32_t height = canonical.rows(), width = canonical.cols();
  if (canonical.block() == nullptr) return false;
  std::vector<XFaceRecord> records;
  return FindFaces(width, height, canonical.block(), 0, width, 0, height, rk_round(height * 0.45),
                   rk_round(height * 0.75), records) > 0;
}
