#include "detect/XVoteArbiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "detect/XPyramid.h"

namespace {

constexpr std::int32_t kSpread = 2;
constexpr std::int32_t kMaxCount = 255;

}  // namespace

void XVoteArbiter::Arbitrate(const std::vector<XDetection>& detections, std::int32_t levels,
                             std::vector<XDetection>& faces) {
  faces.clear();
  prepare(detections.size());
  for (const XDetection& d : detections) vote(d, levels);

  for (std::int32_t k = kMaxCount; k >= 1; --k) {
    while (Cell* seed = m_buckets[k].front) {
      const Mass mass = collect(*seed);
      const std::int32_t m = XRound(static_cast<double>(mass.level_sum) / mass.weight);
      const double to_level = XScale(-m);
      const std::int32_t cx = XRound(mass.x_sum / mass.weight * to_level);
      const std::int32_t cy = XRound(mass.y_sum / mass.weight * to_level);
      remove_overlaps(cx, cy, m, levels);
      faces.push_back({cx - 10, cy - 10, m});
    }
  }
}

// Votes for the cells within kSpread of the detection's centre at its level
// and kSpread levels either side (outer loop x, inner loop y).
void XVoteArbiter::vote(const XDetection& detection, std::int32_t levels) {
  const double log_step = std::log(1.2);
  for (std::int32_t d = -kSpread; d <= kSpread; ++d) {
    const std::int32_t level = detection.level + d;
    if (level < 0 || level >= levels) continue;
    const double s = std::exp(-d * log_step);
    const std::int32_t cx = XRound((detection.x + 10) * s);
    const std::int32_t cy = XRound((detection.y + 10) * s);
    for (std::int32_t x = cx - kSpread; x <= cx + kSpread; ++x) {
      for (std::int32_t y = cy - kSpread; y <= cy + kSpread; ++y) {
        Cell& cell = find_or_add({x, y, level});
        set_count(cell, std::min(cell.count + 1, kMaxCount));
      }
    }
  }
}

// Empties the pool and index and sizes them for the detections' cells (the
// index at least twice the cell count, a power of two).
void XVoteArbiter::prepare(std::size_t detections) {
  const std::size_t most = detections * (2 * kSpread + 1) * (2 * kSpread + 1) * (2 * kSpread + 1);
  m_cells.clear();
  m_cells.reserve(most);
  std::size_t slots = 16;
  while (slots < 2 * most) slots *= 2;
  m_index.assign(slots, 0);
  std::fill(std::begin(m_buckets), std::end(m_buckets), Bucket());
}

std::size_t XVoteArbiter::slot(const XDetection& place) const {
  std::uint64_t h = static_cast<std::uint32_t>(place.x);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(place.y);
  h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(place.level);
  h *= 0x9E3779B97F4A7C15ull;
  const std::size_t mask = m_index.size() - 1;
  std::size_t i = static_cast<std::size_t>(h >> 32) & mask;
  while (m_index[i] != 0 && !(m_cells[static_cast<std::size_t>(m_index[i] - 1)].place == place)) i = (i + 1) & mask;
  return i;
}

XVoteArbiter::Cell* XVoteArbiter::find(const XDetection& place) {
  const std::int32_t entry = m_index[slot(place)];
  return entry == 0 ? nullptr : &m_cells[static_cast<std::size_t>(entry - 1)];
}

XVoteArbiter::Cell& XVoteArbiter::find_or_add(const XDetection& place) {
  std::int32_t& entry = m_index[slot(place)];
  if (entry == 0) {
    m_cells.emplace_back();
    m_cells.back().place = place;
    entry = static_cast<std::int32_t>(m_cells.size());
  }
  return m_cells[static_cast<std::size_t>(entry - 1)];
}

// Moves the cell to the back of the bucket of its new count (a new cell is in
// no bucket yet).
void XVoteArbiter::set_count(Cell& cell, std::int32_t count) {
  unlink(cell);
  cell.count = count;
  Bucket& bucket = m_buckets[count];
  cell.earlier = bucket.back;
  cell.later = nullptr;
  if (bucket.back) {
    bucket.back->later = &cell;
  } else {
    bucket.front = &cell;
  }
  bucket.back = &cell;
}

void XVoteArbiter::unlink(Cell& cell) {
  Bucket& bucket = m_buckets[cell.count];
  const bool listed = cell.earlier || cell.later || bucket.front == &cell;
  if (!listed) return;
  (cell.earlier ? cell.earlier->later : bucket.front) = cell.later;
  (cell.later ? cell.later->earlier : bucket.back) = cell.earlier;
  cell.earlier = cell.later = nullptr;
}

// The centre of mass of the connected cells with votes, visited depth first
// from the seed (each cell's neighbours in the order x + 1, x - 1, y + 1,
// y - 1, the level below, the level above); every visited cell is removed.
// The explicit stack visits in the same order as the recursive walk.
XVoteArbiter::Mass XVoteArbiter::collect(Cell& seed) {
  Mass mass;
  m_stack.clear();
  m_stack.push_back(&seed);
  while (!m_stack.empty()) {
    Cell* cell = m_stack.back();
    m_stack.pop_back();
    if (cell == nullptr || cell->count < 1) continue;
    const XDetection p = cell->place;
    const std::int32_t w = cell->count;
    set_count(*cell, 0);
    mass.weight += w;
    mass.level_sum += static_cast<std::int64_t>(w) * p.level;
    const double s = XScale(p.level);
    mass.x_sum += w * p.x * s;
    mass.y_sum += w * p.y * s;
    const XDetection next[6] = {
        {p.x + 1, p.y, p.level},
        {p.x - 1, p.y, p.level},
        {p.x, p.y + 1, p.level},
        {p.x, p.y - 1, p.level},
        {XRound(1.2 * p.x), XRound(1.2 * p.y), p.level - 1},
        {XRound(p.x / 1.2), XRound(p.y / 1.2), p.level + 1},
    };
    for (std::int32_t i = 5; i >= 0; --i) m_stack.push_back(find(next[i]));
  }
  return mass;
}

// Removes every cell, at any level, that lies within the face's extent there:
// within 10 + floor(10 s + 0.5) of the face's centre scaled by s = 1.2^(m - r).
void XVoteArbiter::remove_overlaps(std::int32_t cx, std::int32_t cy, std::int32_t level, std::int32_t levels) {
  m_extents.clear();
  for (std::int32_t r = 0; r < levels; ++r) {
    const double s = XScale(level - r);
    m_extents.push_back({XRound(cx * s), XRound(cy * s), 10 + XRound(10 * s)});
  }
  for (Cell& cell : m_cells) {
    const XDetection& p = cell.place;
    if (cell.count == 0 || p.level < 0 || p.level >= levels) continue;
    const Extent& extent = m_extents[static_cast<std::size_t>(p.level)];
    if (std::abs(p.x - extent.x) <= extent.half && std::abs(p.y - extent.y) <= extent.half) set_count(cell, 0);
  }
}
