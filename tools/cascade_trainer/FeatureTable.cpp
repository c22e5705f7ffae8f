#include "tools/cascade_trainer/FeatureTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "tools/cascade_trainer/MbLbpFeature.h"

void WindowStore::add(const cv::Mat& window) {
  CV_Assert(window.type() == CV_8UC1 && window.cols == m_width && window.rows == m_height);
  for (int r = 0; r < m_height; ++r) {
    const std::uint8_t* row = window.ptr<std::uint8_t>(r);
    m_pixels.insert(m_pixels.end(), row, row + m_width);
  }
}

void WindowStore::append(const WindowStore& other) {
  CV_Assert(other.m_width == m_width && other.m_height == m_height);
  m_pixels.insert(m_pixels.end(), other.m_pixels.begin(), other.m_pixels.end());
}

cv::Mat WindowStore::window(std::size_t i) const {
  return cv::Mat(m_height, m_width, CV_8UC1, const_cast<std::uint8_t*>(m_pixels.data() + i * pixels_each()));
}

void WindowStore::keep(const std::vector<char>& flags) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (!flags[i]) continue;
    if (kept != i) std::memmove(&m_pixels[kept * pixels_each()], &m_pixels[i * pixels_each()], pixels_each());
    ++kept;
  }
  m_pixels.resize(kept * pixels_each());
}

FeatureTable::FeatureTable(const std::vector<rk_cascade_rect>& features, const WindowStore& windows, WorkerPool& pool)
    : m_features(features.size()), m_samples(windows.count()), m_codes(m_features * m_samples) {
  constexpr std::size_t kBlock = 256;
  const std::size_t blocks = (m_samples + kBlock - 1) / kBlock;
  pool.run(blocks, [&](std::size_t b) {
    cv::Mat integral;
    for (std::size_t s = b * kBlock; s < std::min(m_samples, (b + 1) * kBlock); ++s) {
      cv::integral(windows.window(s), integral, CV_32S);
      for (std::size_t f = 0; f < m_features; ++f) m_codes[f * m_samples + s] = MbLbpCode(integral, {0, 0}, features[f]);
    }
  });
}

FeatureTable::FeatureTable(std::size_t features, std::size_t samples, std::vector<std::uint8_t> codes)
    : m_features(features), m_samples(samples), m_codes(std::move(codes)) {
  CV_Assert(m_codes.size() == m_features * m_samples);
}
