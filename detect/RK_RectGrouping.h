#pragma once
// RK_RectGrouping: neighbour grouping of raw cascade detections. Two
// rectangles are neighbours when each edge of one lies within
// eps * (smaller width + smaller height) / 2 of the other's; groups are the
// connected sets of neighbours, numbered by their first member in the input
// order. Each group becomes its members' average (integer sums times the
// float 1 / count, rounded half to even) and is kept when it has more than
// `threshold` members and is not a smaller group lying inside another group
// (edges widened by eps of that group's size) that has more members than
// max(3, its own count) or when its own count is under 3. Kept groups
// come out in group order. A threshold of 0 or less leaves the input as it
// is.
//
// The object keeps its working vectors, so a warmed-up grouping does not
// allocate. Thread safety: one object per thread.

#include <vector>

#include "detect/rk_rect.h"

class RK_RectGrouping {
 public:
  void group(std::vector<rk_rect>& rects, int threshold, double eps);

 private:
  // Union-find over the input order; returns the number of groups and sets
  // m_label[i] to rectangle i's group.
  int label(const std::vector<rk_rect>& rects, double eps);
  int root(int i);

  std::vector<int> m_parent;
  std::vector<int> m_label;
  std::vector<rk_rect> m_sum;
  std::vector<int> m_count;
};
