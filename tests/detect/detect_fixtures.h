#pragma once
// Shared fixtures of the detection tests: OpenCV's LBP cascades, the bundled
// photographs, and the library's picture forms built from them.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/RK_Array2D.h"
#include "detect/RK_Cascade.h"
#include "detect/rk_rect.h"
#include "image/RK_Image.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/cascade_sources.h"
#include "tools/writers/cascade_writers.h"
#include "tools/writers/photo_sources.h"

namespace detect_fixtures {

// The face cascade the head cascade is built from, and the verify cascade.
inline std::string face_xml() { return std::string(OSPREL_LBP_CASCADES) + "/lbpcascade_frontalface_improved.xml"; }
inline std::string verify_xml() { return std::string(OSPREL_LBP_CASCADES) + "/lbpcascade_frontalface.xml"; }

// The head framing the model pack is built with.
inline rk_cascade_frame head_frame() { return rk_cascade_frame{77, 77, 16, 20}; }

inline RK_Cascade import_cascade(const std::string& path) {
  RK_Cascade cascade;
  std::string error;
  EXPECT_TRUE(rk_cascade_from_opencv_file(path, cascade, error)) << path << ": " << error;
  return cascade;
}

inline RK_Cascade head_cascade() {
  RK_Cascade cascade = import_cascade(face_xml());
  std::string error;
  EXPECT_TRUE(rk_frame_cascade(cascade, head_frame(), error)) << error;
  return cascade;
}

inline std::vector<unsigned char> record_bytes(const RK_Cascade& cascade) {
  RK_OutStream out;
  rk_write(out, cascade);
  return out.bytes();
}

inline std::string photo_path(const std::string& name) { return std::string(OSPREL_TEST_DATA) + "/photos/" + name; }

// A photograph as OpenCV reads it (blue, green, red; top row first).
inline cv::Mat load_photo(const std::string& name) {
  cv::Mat bgr = cv::imread(photo_path(name), cv::IMREAD_COLOR);
  EXPECT_FALSE(bgr.empty()) << "cannot read " << photo_path(name);
  return bgr;
}

// An upright grey picture in the library's 8-bit image type.
inline RK_Array2D<unsigned char> to_grey_array(const cv::Mat& grey) {
  RK_Array2D<unsigned char> out(grey.rows, grey.cols);
  for (int r = 0; r < grey.rows; ++r) {
    for (int c = 0; c < grey.cols; ++c) out[r][c] = grey.at<unsigned char>(r, c);
  }
  return out;
}

// Four photographs side by side, two by two, each scaled to 320 by 240: a
// picture with several faces.
inline cv::Mat mosaic() {
  const char* names[] = {"astronaut_640x480.jpg", "grace_hopper.jpg", "camera.png", "astronaut_640x480.jpg"};
  cv::Mat out(480, 640, CV_8UC3);
  for (int i = 0; i < 4; ++i) {
    cv::Mat tile;
    cv::resize(load_photo(names[i]), tile, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    if (i == 3) cv::flip(tile, tile, 1);
    tile.copyTo(out(cv::Rect((i % 2) * 320, (i / 2) * 240, 320, 240)));
  }
  return out;
}

}  // namespace detect_fixtures

// Readable failure messages for the search's rectangles and sizes.
inline std::ostream& operator<<(std::ostream& out, const rk_rect& r) {
  return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
inline std::ostream& operator<<(std::ostream& out, const rk_size& s) { return out << s.width << " x " << s.height; }
