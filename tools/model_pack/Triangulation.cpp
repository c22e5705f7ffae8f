/*
 * Builds a triangle mesh over points and locates other points in it. DelaunayTriangles maps
 * OpenCV's vertex coordinates back to point indices and gives the triangles one winding.
 * PlaceAmong scans them with Barycentric, whose weights are ratios of the signed areas from Cross.
 */
#include "tools/model_pack/Triangulation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace {

// Twice the signed area of a, b, c: (0,0), (1,0), (0,1) gives 1, and swapping two corners gives
// -1.
float Cross(const RK_Vector2D& a, const RK_Vector2D& b, const RK_Vector2D& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

std::vector<Triangle> DelaunayTriangles(const std::vector<RK_Vector2D>& points) {
  if (points.size() < 3) return {};
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (const RK_Vector2D& p : points) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // Subdiv2D rejects points outside its rectangle. Points spanning 100 by 60 get a margin of 101
  // on each side.
  const float margin = 1.0f + std::max(x1 - x0, y1 - y0);
  cv::Subdiv2D subdiv(cv::Rect2f(x0 - margin, y0 - margin, x1 - x0 + 2 * margin, y1 - y0 + 2 * margin));
  std::map<std::pair<float, float>, int> index;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The exact float pair is the key, so of two equal points the later index is kept.
    index[{points[i].x, points[i].y}] = static_cast<int>(i);
    subdiv.insert(cv::Point2f(points[i].x, points[i].y));
  }
  std::vector<cv::Vec6f> list;
  subdiv.getTriangleList(list);
  std::vector<Triangle> triangles;
  for (const cv::Vec6f& v : list) {
    Triangle t{};
    bool known = true;
    for (int k = 0; k < 3 && known; ++k) {
      const auto found = index.find({v[2 * k], v[2 * k + 1]});
      known = found != index.end();
      if (known) t[static_cast<std::size_t>(k)] = found->second;
    }
    // A corner that is not an input point belongs to the subdivision's own outer frame.
    if (!known) continue;
    if (Cross(points[static_cast<std::size_t>(t[0])], points[static_cast<std::size_t>(t[1])],
              points[static_cast<std::size_t>(t[2])]) < 0) {
      std::swap(t[1], t[2]);
    }
    triangles.push_back(t);
  }
  return triangles;
}

std::array<float, 3> Barycentric(const std::vector<RK_Vector2D>& points, const Triangle& t, const RK_Vector2D& q) {
  const RK_Vector2D& a = points[static_cast<std::size_t>(t[0])];
  const RK_Vector2D& b = points[static_cast<std::size_t>(t[1])];
  const RK_Vector2D& c = points[static_cast<std::size_t>(t[2])];
  const float area = Cross(a, b, c);
  if (area == 0.0f) return {1.0f, 0.0f, 0.0f};
  // For the corners (0,0), (1,0), (0,1), q = (0.25, 0.25) gives 0.5, 0.25, 0.25.
  return {Cross(q, b, c) / area, Cross(a, q, c) / area, Cross(a, b, q) / area};
}

int PlaceAmong(const std::vector<RK_Vector2D>& points, const std::vector<Triangle>& triangles, const RK_Vector2D& q,
               std::array<float, 3>& weights) {
  int best = -1;
  float best_smallest = 0.0f;
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    const std::array<float, 3> w = Barycentric(points, triangles[k], q);
    const float smallest = std::min({w[0], w[1], w[2]});
    // A smallest weight of -0.1 beats one of -0.5.
    if (best < 0 || smallest > best_smallest) {
      best = static_cast<int>(k);
      best_smallest = smallest;
      weights = w;
    }
    if (smallest >= 0.0f) break;
  }
  return best;
}
