#include "detect/XFoundArea.h"

#include <algorithm>
#include <cstring>

#include "detect/XPyramid.h"

namespace {

std::int32_t scaled(std::int32_t v, double s) { return XRound(v * s); }

// Appends, for each of `count` view positions, the first and last buffer
// index it covers, clamped to `last`.
void append_spans(std::int32_t count, double s, std::int32_t last, std::vector<std::int32_t>& spans) {
  for (std::int32_t v = 0; v < count; ++v) {
    spans.push_back(std::clamp(scaled(v, s), 0, last));
    spans.push_back(std::clamp(scaled(v + 1, s), 0, last));
  }
}

}  // namespace

void XFoundArea::reset(std::int32_t width, std::int32_t height) {
  m_mask.fill(width, height, 0);
  m_any = false;
}

void XFoundArea::mark(const XDetection& detection) {
  const double s = XScale(detection.level);
  const std::int32_t x0 = std::max(scaled(detection.x, s), 0);
  const std::int32_t x1 = std::min(scaled(detection.x + 20, s), m_mask.width());
  const std::int32_t y0 = std::max(scaled(detection.y, s), 0);
  const std::int32_t y1 = std::min(scaled(detection.y + 20, s), m_mask.height());
  for (std::int32_t y = y0; y < y1; ++y) {
    if (x1 > x0) std::memset(m_mask.row(y) + x0, 255, static_cast<std::size_t>(x1 - x0));
  }
  m_any = m_any || (x1 > x0 && y1 > y0);
}

void XFoundArea::level_view(std::int32_t level, std::int32_t level_width, std::int32_t level_height,
                            XByteImage& view) {
  view.fill(level_width, level_height, 0);
  if (!m_any || view.size() == 0) return;
  const double s = XScale(level);
  m_spans.clear();
  append_spans(level_width, s, m_mask.width() - 1, m_spans);
  append_spans(level_height, s, m_mask.height() - 1, m_spans);
  const std::int32_t* columns = m_spans.data();
  const std::int32_t* rows = columns + 2 * level_width;
  for (std::int32_t y = 0; y < level_height; ++y) {
    for (std::int32_t x = 0; x < level_width; ++x) {
      bool covered = true;
      for (std::int32_t r = rows[2 * y]; covered && r <= rows[2 * y + 1]; ++r) {
        const unsigned char* line = m_mask.row(r);
        for (std::int32_t c = columns[2 * x]; covered && c <= columns[2 * x + 1]; ++c) covered = line[c] == 255;
      }
      if (covered) view.row(y)[x] = 255;
    }
  }
}
