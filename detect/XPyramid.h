#pragma once
// XPyramid: the face finder's image pyramid. Level 0 is the caller's
// top-down grey buffer itself (borrowed, never copied or freed); level j is
// level j - 1 reduced by 1.2 to floor(w / 1.2) x floor(h / 1.2): each row is
// resampled first, output column k reading t = 1.2 k as
// p[floor(t)] (1 - f) + p[floor(t) + 1] f with f = t - floor(t), clamped to
// 0 .. 255 and rounded (add 0.5, truncate); then each column of that result
// the same way. The pyramid owns levels 1 and up and keeps their storage from
// one build to the next. Thread safety: none.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "detect/XImage.h"

// One level as the searches read it: a top-down buffer of width x height.
struct XLevel {
  const unsigned char* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The levels searched for faces of min_size .. max_size pixels.
struct XLevelRange {
  std::int32_t min_level = 0;  // floor(log(min_size / 20) / log 1.2), at least 0
  std::int32_t max_level = 0;  // ceil(log(max_size / 20) / log 1.2), at most levels - 1
  std::int32_t built = 0;      // levels to build: min(levels, max_level + 2), at least 0
};

// 1.2 to the power `exponent`.
double XScale(std::int32_t exponent);
// floor(v + 0.5): how the finder rounds positions and levels.
inline std::int32_t XRound(double v) { return static_cast<std::int32_t>(std::floor(v + 0.5)); }
// floor(size / 1.2): a side one level down.
std::int32_t XReducedSide(std::int32_t size);
// How many levels keep both sides at least `window`: counts while
// w >= window and h >= window, reducing both after each count.
std::int32_t XLevelCount(std::int32_t width, std::int32_t height, std::int32_t window);
XLevelRange XSearchLevels(std::int32_t levels, std::int32_t min_size, std::int32_t max_size);

class XPyramid {
 public:
  // Where output k of a reduced line reads: input floor(1.2 k) and the weight
  // 1.2 k - floor(1.2 k) of the input after it.
  struct Tap {
    std::int32_t index = 0;
    double fraction = 0.0;
  };

  // Builds `levels` levels (level 0 included) over the buffer; levels whose
  // sides would fall below 1 pixel are not built.
  void build(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t levels);

  // Forgets the levels, the borrowed base included; the storage of the
  // owned levels is kept for the next build.
  void clear() { m_levels.clear(); }

  std::int32_t levels() const { return static_cast<std::int32_t>(m_levels.size()); }
  const XLevel& level(std::int32_t index) const { return m_levels[static_cast<std::size_t>(index)]; }

 private:
  void reduce(const XLevel& source, XByteImage& target);

  std::vector<XLevel> m_levels;
  std::vector<std::unique_ptr<XByteImage>> m_owned;  // levels 1 and up
  XByteImage m_rows_pass;                            // the row-resampled intermediate
  std::vector<Tap> m_taps;
};
