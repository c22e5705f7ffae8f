/*
 * Merges raw detections into averaged rectangles, rewriting the caller's list in place. label()
 * compares every pair and joins neighbours in a parent forest; group() sums the members by label,
 * averages them and filters the averages. Rectangles that are not neighbours themselves can still
 * share a group through a chain of others, and the pairwise comparison makes the cost quadratic in
 * the input.
 */
#include "detect/RK_RectGrouping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// For 20 x 20 and 24 x 24 rectangles with eps 0.2, delta is 0.2 * (20 + 20) * 0.5 = 4.
bool neighbours(const rk_rect& a, const rk_rect& b, double eps) {
  const double delta = eps * (std::min(a.width, b.width) + std::min(a.height, b.height)) * 0.5;
  return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta &&
         std::abs(a.x + a.width - b.x - b.width) <= delta && std::abs(a.y + a.height - b.y - b.height) <= delta;
}

// Float average of an integer sum, rounded half to even.
int average(int sum, float inverse) { return static_cast<int>(std::nearbyint(static_cast<float>(sum) * inverse)); }

int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// True when `inner` lies inside `outer` widened by eps of outer's size.
bool inside(const rk_rect& inner, const rk_rect& outer, double eps) {
  const int dx = round_even(outer.width * eps), dy = round_even(outer.height * eps);
  return inner.x >= outer.x - dx && inner.y >= outer.y - dy && inner.x + inner.width <= outer.x + outer.width + dx &&
         inner.y + inner.height <= outer.y + outer.height + dy;
}

}  // namespace

// Points visited entries at their grandparent while climbing, which shortens later walks without
// changing any root.
int RK_RectGrouping::root(int i) {
  while (m_parent[i] != i) {
    m_parent[i] = m_parent[m_parent[i]];
    i = m_parent[i];
  }
  return i;
}

int RK_RectGrouping::label(const std::vector<rk_rect>& rects, double eps) {
  const int n = static_cast<int>(rects.size());
  m_parent.resize(rects.size());
  m_label.assign(rects.size(), -1);
  for (int i = 0; i < n; ++i) m_parent[i] = i;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!neighbours(rects[i], rects[j], eps)) continue;
      const int a = root(i), b = root(j);
      // The lower index becomes the parent, which keeps each root the smallest index of its group;
      // the numbering below relies on it.
      if (a != b) m_parent[std::max(a, b)] = std::min(a, b);
    }
  }
  // Each root is its group's first member, so numbering roots in input order
  // numbers the groups by their first member.
  int groups = 0;
  for (int i = 0; i < n; ++i) {
    const int r = root(i);
    if (r == i) m_label[i] = groups++;
    // The root's index is never above i, so its label is already set here.
    m_label[i] = m_label[r];
  }
  return groups;
}

void RK_RectGrouping::group(std::vector<rk_rect>& rects, int threshold, double eps) {
  if (threshold <= 0 || rects.empty()) return;
  const int groups = label(rects, eps);
  m_sum.assign(static_cast<std::size_t>(groups), rk_rect());
  m_count.assign(static_cast<std::size_t>(groups), 0);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    rk_rect& s = m_sum[m_label[i]];
    s.x += rects[i].x;
    s.y += rects[i].y;
    s.width += rects[i].width;
    s.height += rects[i].height;
    ++m_count[m_label[i]];
  }
  for (int g = 0; g < groups; ++g) {
    const float inverse = 1.0f / static_cast<float>(m_count[g]);
    rk_rect& s = m_sum[g];
    // Averages overwrite the sums for all groups before filtering starts, because the filter
    // compares each group with earlier and later ones.
    s = rk_rect{average(s.x, inverse), average(s.y, inverse), average(s.width, inverse), average(s.height, inverse)};
  }
  rects.clear();
  for (int g = 0; g < groups; ++g) {
    const int n = m_count[g];
    // The comparison is strict: a threshold of 3 needs 4 members.
    if (n <= threshold) continue;
    bool swallowed = false;
    for (int h = 0; h < groups && !swallowed; ++h) {
      const int m = m_count[h];
      if (h == g || m <= threshold) continue;
      // A group of 5 is dropped only for an enclosing group of at least 6; a group of 2 is dropped
      // for any enclosing group that passed the threshold.
      swallowed = inside(m_sum[g], m_sum[h], eps) && (m > std::max(3, n) || n < 3);
    }
    if (!swallowed) rects.push_back(m_sum[g]);
  }
}
