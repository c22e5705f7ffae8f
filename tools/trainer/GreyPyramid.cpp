#include "tools/trainer/GreyPyramid.h"

namespace {

constexpr int kSmallestSide = 20;

}  // namespace

GreyPyramid::GreyPyramid(const cv::Mat& grey) : m_base(grey.isContinuous() ? grey : grey.clone()) {
  const std::int32_t count = XLevelCount(m_base.cols, m_base.rows, kSmallestSide);
  if (count == 0) return;
  m_pyramid = std::make_unique<XPyramid>();
  m_pyramid->build(m_base.data, m_base.cols, m_base.rows, count);
}

cv::Mat GreyPyramid::level(int j) const {
  const XLevel& l = m_pyramid->level(j);
  return cv::Mat(l.height, l.width, CV_8UC1, const_cast<unsigned char*>(l.pixels));
}
