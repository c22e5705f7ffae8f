// Decodes a photograph for the Windows host runner, which has no image
// decoder: writes rows and columns as two little-endian int32, then the
// blue-green-red pixels, top row first.
// Usage: photo_to_raw PHOTO OUTPUT

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: photo_to_raw PHOTO OUTPUT\n");
    return 1;
  }
  const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (photo.empty() || !photo.isContinuous()) {
    std::fprintf(stderr, "photo_to_raw: cannot decode %s\n", argv[1]);
    return 1;
  }
  const std::int32_t size[2] = {photo.rows, photo.cols};
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(size), sizeof size);
  out.write(reinterpret_cast<const char*>(photo.data), static_cast<std::streamsize>(photo.total() * photo.elemSize()));
  if (!out) {
    std::fprintf(stderr, "photo_to_raw: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
