#include "pose/head_warp.h"

#include <cmath>
#include <cstdint>

namespace {

// True when every pixel equals the first one, or there is none.
bool Uniform(const RK_Array2D<unsigned char>& image) {
  if (image.empty()) return true;
  const unsigned char* pixels = image.block();
  for (std::uint32_t i = 1; i < image.count(); ++i) {
    if (pixels[i] != pixels[0]) return false;
  }
  return true;
}

// For a negative yaw the right half, mirrored, replaces the left half
// (columns 0 to (cols - 1) / 2); for a positive yaw the left half replaces
// the right half. The middle column of an odd width maps onto itself.
void MirrorHalf(RK_Array2D<unsigned char>& image, float yaw) {
  const std::int32_t first = image.first_col();
  const std::int32_t last = image.last_col();
  const std::int32_t half = (image.cols() - 1) / 2;
  for (std::int32_t r = image.first_row(); r <= image.last_row(); ++r) {
    unsigned char* row = image[r];
    for (std::int32_t j = 0; j <= half; ++j) {
      if (yaw < 0.0f) {
        row[first + j] = row[last - j];
      } else {
        row[last - j] = row[first + j];
      }
    }
  }
}

}  // namespace

bool WarpHead(RK_AutoMesh& mesh, const RK_Array2D<unsigned char>& working, RK_AnnoModel2D& fitted,
              const RK_Vector3D& rotation, RK_Array2D<unsigned char>& output) {
  // 1. The last texture model's warp, flipped.
  const std::int32_t count = mesh.texture_models.count();
  if (count == 0 || !mesh.texture_models[count - 1].Warp(output, working, fitted, true)) return false;
  // 2. A flat image is no face.
  if (Uniform(output)) return false;
  // 3. A turned head shows one half well: mirror it onto the other.
  if (std::fabs(rotation.y) > kMirrorYawDegrees) MirrorHalf(output, rotation.y);
  return true;
}
