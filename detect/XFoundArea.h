#pragma once
// XFoundArea: the part of the searched buffer already covered by accepted
// faces, as a full-resolution byte image (255 covered, 0 not), all 0 at the
// start of a search. Smaller scales consult its view at their level so that
// they skip blocks inside faces already found. Thread safety: none.

#include <cstdint>
#include <vector>

#include "detect/XFaceRecord.h"
#include "detect/XImage.h"

class XFoundArea {
 public:
  void reset(std::int32_t width, std::int32_t height);

  // Covers the detection's window: columns floor(x s + 0.5) up to but not
  // including floor((x + 20) s + 0.5), rows likewise, s = 1.2^level, clipped
  // to the buffer.
  void mark(const XDetection& detection);

  // The view at `level` (level_width x level_height): pixel (x, y) is 255
  // only when every buffer pixel in columns floor(x s + 0.5) ..
  // floor((x + 1) s + 0.5) and rows likewise (inclusive, each clamped to the
  // last column or row) is covered, s = 1.2^level; otherwise 0.
  void level_view(std::int32_t level, std::int32_t level_width, std::int32_t level_height, XByteImage& view);

  const XByteImage& mask() const { return m_mask; }

 private:
  XByteImage m_mask{"found"};
  bool m_any = false;
  std::vector<std::int32_t> m_spans;  // first and last buffer column (then row) of each view pixel
};
