#pragma once
// GreyPyramid: a grey picture with the face finder's own pyramid over it
// (XPyramid: successive reductions by 1.2, as many levels as keep both sides
// at least 20 pixels). A level-j position times 1.2^j is a level-0 position
// (pixel centres at whole numbers).
//
// The trainer samples its training windows from these levels, so that faces
// are seen with the same blur as at detection, and scans face-free pictures
// level by level for the finder's false detections. Owns a reference to the
// picture and the reduced levels. Thread safety: const use from any thread.

#include <memory>

#include <opencv2/core.hpp>

#include "detect/XPyramid.h"

class GreyPyramid {
 public:
  GreyPyramid() = default;
  // `grey`: CV_8UC1, continuous; kept by reference (OpenCV's counting).
  explicit GreyPyramid(const cv::Mat& grey);

  int levels() const { return m_pyramid ? m_pyramid->levels() : 0; }
  const cv::Mat& base() const { return m_base; }
  // A header over level j's pixels (no copy).
  cv::Mat level(int j) const;
  // 1.2^j.
  static double scale(int j) { return XScale(j); }

 private:
  cv::Mat m_base;
  std::unique_ptr<XPyramid> m_pyramid;
};
