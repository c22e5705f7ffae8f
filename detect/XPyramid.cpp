#include "detect/XPyramid.h"

#include <algorithm>
#include <cmath>

namespace {

// Resamples `count` outputs from samples spaced `stride` apart, writing
// every `out_stride`-th output byte: output k reads input position
// t = 1.2 k, given by taps[k] (floor(t) and t - floor(t)).
void resample_line(const unsigned char* in, std::int32_t stride, const XPyramid::Tap* taps, std::int32_t count,
                   unsigned char* out, std::int32_t out_stride) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t i = taps[k].index;
    const double f = taps[k].fraction;
    double value = in[i * stride] * (1.0 - f);
    if (f > 0.0) value += in[(i + 1) * stride] * f;
    value = std::clamp(value, 0.0, 255.0);
    out[k * out_stride] = static_cast<unsigned char>(value + 0.5);
  }
}

}  // namespace

double XScale(std::int32_t exponent) { return std::pow(1.2, exponent); }

std::int32_t XReducedSide(std::int32_t size) { return static_cast<std::int32_t>(std::floor(size / 1.2)); }

std::int32_t XLevelCount(std::int32_t width, std::int32_t height, std::int32_t window) {
  std::int32_t n = 0;
  while (width >= window && height >= window) {
    ++n;
    width = XReducedSide(width);
    height = XReducedSide(height);
  }
  return n;
}

XLevelRange XSearchLevels(std::int32_t levels, std::int32_t min_size, std::int32_t max_size) {
  const double log_step = std::log(1.2);
  XLevelRange range;
  const double low = min_size > 0 ? std::floor(std::log(min_size / 20.0) / log_step) : 0.0;
  range.min_level = static_cast<std::int32_t>(std::max(low, 0.0));
  const double high = max_size > 0 ? std::ceil(std::log(max_size / 20.0) / log_step) : -2.0;
  range.max_level = static_cast<std::int32_t>(std::min(high, static_cast<double>(levels - 1)));
  range.built = std::max(0, std::min(levels, range.max_level + 2));
  return range;
}

void XPyramid::build(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t levels) {
  m_levels.clear();
  if (levels <= 0 || width <= 0 || height <= 0) return;
  m_levels.push_back({pixels, width, height});
  for (std::int32_t j = 1; j < levels; ++j) {
    const XLevel& above = m_levels.back();
    if (XReducedSide(above.width) < 1 || XReducedSide(above.height) < 1) break;
    if (m_owned.size() < static_cast<std::size_t>(j)) m_owned.push_back(std::make_unique<XByteImage>());
    XByteImage& image = *m_owned[static_cast<std::size_t>(j - 1)];
    reduce(above, image);
    m_levels.push_back({image.pixels(), image.width(), image.height()});
  }
}

void XPyramid::reduce(const XLevel& source, XByteImage& target) {
  const std::int32_t width = XReducedSide(source.width);
  const std::int32_t height = XReducedSide(source.height);
  m_taps.resize(static_cast<std::size_t>(std::max(width, height)));
  for (std::size_t k = 0; k < m_taps.size(); ++k) {
    const double t = 1.2 * static_cast<double>(k);
    m_taps[k].index = static_cast<std::int32_t>(std::floor(t));
    m_taps[k].fraction = t - m_taps[k].index;
  }
  m_rows_pass.resize(width, source.height);
  for (std::int32_t y = 0; y < source.height; ++y) {
    resample_line(source.pixels + static_cast<std::int64_t>(y) * source.width, 1, m_taps.data(), width,
                  m_rows_pass.row(y), 1);
  }
  target.resize(width, height);
  for (std::int32_t x = 0; x < width; ++x) {
    resample_line(m_rows_pass.pixels() + x, width, m_taps.data(), height, target.pixels() + x, width);
  }
}
