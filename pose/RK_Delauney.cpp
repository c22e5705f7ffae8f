#include "pose/RK_Delauney.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_Vector.h"

namespace {

struct XYZ {
  double x, y, z;
};

// Point numbers are 1-based: the sorted input at 1..n, the super-triangle
// corners at n+1..n+3; number 0 is unused.
struct Triangle {
  std::int32_t p[3];
};

struct Edge {
  std::int32_t a, b;
  bool removed;
};

struct Circle {
  float cx, cy, r;
};

// The centre m solving (V2 − V1)·m = (|V2|² − |V1|²)/2, (V3 − V1)·m = ...,
// (V3 − V2)·m = ... in the least-squares sense (singular values the SVD
// truncated to 0 are left out), and the mean distance of the corners to it.
Circle Circumcircle(const XYZ& p1, const XYZ& p2, const XYZ& p3) {
  const float v[3][2] = {{static_cast<float>(p1.x), static_cast<float>(p1.y)},
                         {static_cast<float>(p2.x), static_cast<float>(p2.y)},
                         {static_cast<float>(p3.x), static_cast<float>(p3.y)}};
  const int pairs[3][2] = {{1, 0}, {2, 0}, {2, 1}};
  RK_Matrix a(3, 2);
  float b[3];
  for (int e = 0; e < 3; ++e) {
    const float* to = v[pairs[e][0]];
    const float* from = v[pairs[e][1]];
    a[e][0] = to[0] - from[0];
    a[e][1] = to[1] - from[1];
    b[e] = ((to[0] * to[0] + to[1] * to[1]) - (from[0] * from[0] + from[1] * from[1])) / 2.0f;
  }
  const RK_SVD svd(a);
  float m[2] = {0.0f, 0.0f};
  for (int j = 0; j < 2; ++j) {
    if (svd.w[j] == 0.0f) continue;
    const float projected = (svd.u[0][j] * b[0] + svd.u[1][j] * b[1] + svd.u[2][j] * b[2]) / svd.w[j];
    m[0] += projected * svd.v[0][j];
    m[1] += projected * svd.v[1][j];
  }
  float r = 0.0f;
  for (const float* corner : v) r += std::hypot(corner[0] - m[0], corner[1] - m[1]);
  return {m[0], m[1], r / 3.0f};
}

// The input indices in x-sorted order: each point goes before the first
// already placed point with a strictly greater x.
std::vector<std::int32_t> SortedByX(const RK_List<RK_Vector2D>& points) {
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(points.count()));
  for (std::int32_t i = 0; i < points.count(); ++i) {
    const auto place = std::find_if(order.begin(), order.end(),
                                    [&](std::int32_t placed) { return points[placed].x > points[i].x; });
    order.insert(place, i);
  }
  return order;
}

// One triangulation of points 1..n of `pts` (n + 4 entries).
class Bowyer {
 public:
  Bowyer(std::vector<XYZ>& pts, std::int32_t n) : m_pts(pts), m_n(n) {}

  // The triangles left once every point is in (or once a buffer ran out).
  std::vector<Triangle> Run() {
    const std::size_t edge_max = static_cast<std::size_t>(RK_Delauney::kEdgesPerPoint) * m_n;
    const std::size_t tri_max = static_cast<std::size_t>(RK_Delauney::kTrianglesPerPoint) * m_n;
    m_edges.reset(new (std::nothrow) Edge[edge_max]);
    if (!m_edges) return Fail(RK_Delauney::kNoEdgeMemory);
    m_complete.reset(new (std::nothrow) std::int16_t[tri_max]);
    if (!m_complete) return Fail(RK_Delauney::kNoCompleteMemory);
    m_edge_max = edge_max;
    m_tri_max = tri_max;
    AddSuperTriangle();
    for (std::int32_t p = 1; p <= m_n; ++p) {
      if (!Insert(p)) break;
    }
    RemoveSuperTriangles();
    return m_triangles;
  }

 private:
  std::vector<Triangle> Fail(const char* message) {
    std::fputs(message, stdout);
    return {};
  }

  void AddSuperTriangle() {
    double xmin = m_pts[1].x, xmax = xmin, ymin = m_pts[1].y, ymax = ymin;
    for (std::int32_t i = 2; i <= m_n; ++i) {
      xmin = std::min(xmin, m_pts[i].x), xmax = std::max(xmax, m_pts[i].x);
      ymin = std::min(ymin, m_pts[i].y), ymax = std::max(ymax, m_pts[i].y);
    }
    const double d = std::max(xmax - xmin, ymax - ymin);
    const double xmid = (xmax + xmin) / 2.0, ymid = (ymax + ymin) / 2.0;
    m_pts[m_n + 1] = {xmid - 2.0 * d, ymid - d, 0.0};
    m_pts[m_n + 2] = {xmid, ymid + 2.0 * d, 0.0};
    m_pts[m_n + 3] = {xmid + 2.0 * d, ymid - d, 0.0};
    m_triangles.push_back({{m_n + 1, m_n + 2, m_n + 3}});
    m_complete[0] = 0;
  }

  // False when the edge buffer ran out (the triangulation stops there).
  bool Insert(std::int32_t p) {
    m_edge_count = 0;
    if (!CollectHole(p)) {
      std::fputs(RK_Delauney::kEdgesExceeded, stdout);
      std::fputs(RK_Delauney::kContact, stdout);
      return false;
    }
    RemoveDoubledEdges();
    CloseHole(p);
    return true;
  }

  // Removes the open triangles whose circumcircle holds p, keeping their
  // edges; false when the edges would overflow their buffer.
  bool CollectHole(std::int32_t p) {
    const XYZ& q = m_pts[p];
    for (std::size_t t = 0; t < m_triangles.size();) {
      if (m_complete[t] != 0) {
        ++t;
        continue;
      }
      const Triangle tri = m_triangles[t];
      const Circle c = Circumcircle(m_pts[tri.p[0]], m_pts[tri.p[1]], m_pts[tri.p[2]]);
      const float qx = static_cast<float>(q.x), qy = static_cast<float>(q.y);
      if (qx > c.cx + c.r) m_complete[t] = 1;
      if (!(std::hypot(qx - c.cx, qy - c.cy) <= c.r)) {
        ++t;
        continue;
      }
      if (m_edge_count + 3 > m_edge_max) return false;
      for (int k = 0; k < 3; ++k) m_edges[m_edge_count++] = {tri.p[k], tri.p[(k + 1) % 3], false};
      m_triangles[t] = m_triangles.back();
      m_complete[t] = m_complete[m_triangles.size() - 1];
      m_triangles.pop_back();
    }
    return true;
  }

  void RemoveDoubledEdges() {
    for (std::size_t i = 0; i + 1 < m_edge_count; ++i) {
      for (std::size_t j = i + 1; j < m_edge_count; ++j) {
        Edge& e = m_edges[i];
        Edge& f = m_edges[j];
        if ((e.a == f.b && e.b == f.a) || (e.a == f.a && e.b == f.b)) e.removed = f.removed = true;
      }
    }
  }

  void CloseHole(std::int32_t p) {
    for (std::size_t i = 0; i < m_edge_count; ++i) {
      const Edge& e = m_edges[i];
      if (e.removed) continue;
      if (m_triangles.size() >= m_tri_max) {
        std::printf(RK_Delauney::kTooManyTriangles, static_cast<int>(m_triangles.size()));
        std::fputs(RK_Delauney::kContact, stdout);
        continue;
      }
      m_complete[m_triangles.size()] = 0;
      m_triangles.push_back({{e.a, e.b, p}});
    }
  }

  void RemoveSuperTriangles() {
    for (std::size_t t = 0; t < m_triangles.size();) {
      const Triangle& tri = m_triangles[t];
      if (tri.p[0] <= m_n && tri.p[1] <= m_n && tri.p[2] <= m_n) {
        ++t;
        continue;
      }
      m_triangles[t] = m_triangles.back();
      m_triangles.pop_back();
    }
  }

  std::vector<XYZ>& m_pts;
  const std::int32_t m_n;
  std::vector<Triangle> m_triangles;
  std::unique_ptr<Edge[]> m_edges;
  std::unique_ptr<std::int16_t[]> m_complete;
  std::size_t m_edge_count = 0, m_edge_max = 0, m_tri_max = 0;
};

}  // namespace

void RK_Delauney::Triangulate(const RK_List<RK_Vector2D>& points, RK_List<RK_TRIANGLE>& triangles) const {
  const std::int32_t n = points.count();
  if (n < 3) return;
  const std::vector<std::int32_t> order = SortedByX(points);
  std::vector<XYZ> pts(static_cast<std::size_t>(n) + 4, XYZ{0.0, 0.0, 0.0});
  for (std::int32_t k = 0; k < n; ++k) pts[k + 1] = {points[order[k]].x, points[order[k]].y, 0.0};
  for (const Triangle& t : Bowyer(pts, n).Run()) {
    triangles.append(RK_TRIANGLE(order[t.p[0] - 1], order[t.p[1] - 1], order[t.p[2] - 1]));
  }
}
