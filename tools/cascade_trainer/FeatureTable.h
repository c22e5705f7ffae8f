#pragma once
// Training windows and their precomputed feature codes.
//
// WindowStore: grey windows of the cascade's base size, stored back to back
// (one byte a pixel, rows top first), in the order they were added.
// FeatureTable: the MB-LBP code of every feature on every window, feature by
// feature (the codes of one feature over all windows are contiguous, as the
// stump search reads them), samples x features bytes in all. It is computed
// by the pool's threads, each window on its own, so it does not depend on
// the threads. Both own their bytes. Thread safety: const use from any thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/RK_Cascade.h"
#include "tools/trainer/WorkerPool.h"

class WindowStore {
 public:
  WindowStore(int width, int height) : m_width(width), m_height(height) {}

  int width() const { return m_width; }
  int height() const { return m_height; }
  std::size_t count() const { return m_pixels.size() / pixels_each(); }
  // `window`: CV_8UC1 of the store's size.
  void add(const cv::Mat& window);
  void append(const WindowStore& other);
  // A header over window i's pixels (valid until the store changes).
  cv::Mat window(std::size_t i) const;
  // Keeps the windows whose flag is set, in order.
  void keep(const std::vector<char>& flags);

 private:
  std::size_t pixels_each() const { return static_cast<std::size_t>(m_width) * m_height; }

  int m_width, m_height;
  std::vector<std::uint8_t> m_pixels;
};

class FeatureTable {
 public:
  FeatureTable(const std::vector<rk_cascade_rect>& features, const WindowStore& windows, WorkerPool& pool);
  // A table of given codes, feature by feature (features x samples bytes).
  FeatureTable(std::size_t features, std::size_t samples, std::vector<std::uint8_t> codes);

  std::size_t features() const { return m_features; }
  std::size_t samples() const { return m_samples; }
  // The codes of one feature, one per sample.
  const std::uint8_t* codes(std::size_t feature) const { return m_codes.data() + feature * m_samples; }

 private:
  std::size_t m_features, m_samples;
  std::vector<std::uint8_t> m_codes;
};
