// Writes a picture as binary PPM (P6, RGB) so that the C host of the install
// tests can read it without an image library.
#include <cstdio>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: to_ppm PICTURE OUT.ppm\n");
    return 2;
  }
  const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
  return !picture.empty() && cv::imwrite(argv[2], picture) ? 0 : 1;
}
