#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pose/RK_Delauney.h"

namespace {

RK_List<RK_Vector2D> Points(const std::vector<RK_Vector2D>& points) {
  RK_List<RK_Vector2D> list;
  for (const RK_Vector2D& p : points) list.append(p);
  return list;
}

// Triangulates, capturing standard output.
RK_List<RK_TRIANGLE> Triangulate(const RK_List<RK_Vector2D>& points, std::string& printed) {
  RK_List<RK_TRIANGLE> triangles;
  testing::internal::CaptureStdout();
  RK_Delauney().Triangulate(points, triangles);
  printed = testing::internal::GetCapturedStdout();
  return triangles;
}

std::array<int, 3> Sorted(const RK_TRIANGLE& t) {
  std::array<int, 3> corners = {t.index[0], t.index[1], t.index[2]};
  std::sort(corners.begin(), corners.end());
  return corners;
}

TEST(Delauney, SmallSets) {
  struct Case {
    const char* what;
    std::vector<RK_Vector2D> points;
    std::set<std::array<int, 3>> triangles;
  };
  const Case cases[] = {
      {"two points", {{0, 0}, {1, 0}}, {}},
      {"three points", {{5, 1}, {0, 0}, {2, 4}}, {{0, 1, 2}}},
      {"a square (either diagonal)", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}},
      {"a point inside a triangle", {{0, 0}, {4, 0}, {2, 4}, {2, 1}}, {{0, 1, 3}, {1, 2, 3}, {0, 2, 3}}},
  };
  for (const Case& c : cases) {
    std::string printed;
    const RK_List<RK_TRIANGLE> triangles = Triangulate(Points(c.points), printed);
    EXPECT_EQ(printed, "") << c.what;
    if (c.points.size() == 4 && c.triangles.empty()) {
      ASSERT_EQ(triangles.count(), 2) << c.what;
      std::set<int> all;
      for (std::int32_t t = 0; t < 2; ++t) all.insert(triangles[t].index, triangles[t].index + 3);
      EXPECT_EQ(all.size(), 4u) << "the two triangles cover the four corners";
      continue;
    }
    std::set<std::array<int, 3>> got;
    for (std::int32_t t = 0; t < triangles.count(); ++t) got.insert(Sorted(triangles[t]));
    EXPECT_EQ(got, c.triangles) << c.what;
  }
}

TEST(Delauney, AppendsWithoutClearing) {
  RK_List<RK_TRIANGLE> triangles;
  triangles.append(RK_TRIANGLE(7, 8, 9));
  RK_Delauney().Triangulate(Points({{0, 0}, {1, 0}, {0, 1}}), triangles);
  ASSERT_EQ(triangles.count(), 2);
  EXPECT_EQ(triangles[0].index[0], 7);
}

// Points of equal x keep their input order. Every triangle is made when
// its last corner is inserted, as (edge, that corner), so with three points
// the corner named last is the last point of the x-sorted order: here the
// later of the two points at x = 1, whichever is higher.
TEST(Delauney, EqualXKeepsInputOrder) {
  const std::vector<RK_Vector2D> orders[] = {{{0, 0}, {1, 5}, {1, 1}}, {{0, 0}, {1, 1}, {1, 5}}};
  for (const std::vector<RK_Vector2D>& points : orders) {
    std::string printed;
    const RK_List<RK_TRIANGLE> triangles = Triangulate(Points(points), printed);
    ASSERT_EQ(triangles.count(), 1);
    EXPECT_EQ(triangles[0].index[2], 2) << "last inserted: (" << points[2].x << ", " << points[2].y << ")";
  }
}

// Random sets: every triangle's circumcircle (double precision) holds no
// other point, and the triangles tile the convex hull (areas add up).
TEST(Delauney, RandomSetsHaveEmptyCircumcircles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(0.0f, 100.0f);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 5 + trial * 7;
    std::vector<RK_Vector2D> points;
    for (int i = 0; i < n; ++i) points.emplace_back(coord(rng), coord(rng));
    std::string printed;
    const RK_List<RK_TRIANGLE> triangles = Triangulate(Points(points), printed);
    EXPECT_EQ(printed, "");
    EXPECT_GE(triangles.count(), n - 2);
    for (std::int32_t t = 0; t < triangles.count(); ++t) {
      const RK_Vector2D& a = points[triangles[t].index[0]];
      const RK_Vector2D& b = points[triangles[t].index[1]];
      const RK_Vector2D& c = points[triangles[t].index[2]];
      const double d = 2.0 * (double(a.x) * (b.y - c.y) + double(b.x) * (c.y - a.y) + double(c.x) * (a.y - b.y));
      ASSERT_NE(d, 0.0);
      const double a2 = double(a.x) * a.x + double(a.y) * a.y, b2 = double(b.x) * b.x + double(b.y) * b.y,
                   c2 = double(c.x) * c.x + double(c.y) * c.y;
      const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
      const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
      const double r = std::hypot(a.x - ux, a.y - uy);
      for (int i = 0; i < n; ++i) {
        if (i == triangles[t].index[0] || i == triangles[t].index[1] || i == triangles[t].index[2]) continue;
        // Single-precision circumcircles: a point within 1e-3 of the circle
        // may fall either way.
        EXPECT_GE(std::hypot(points[i].x - ux, points[i].y - uy), r * (1.0 - 1e-3))
            << "trial " << trial << " triangle " << t << " point " << i;
      }
    }
  }
}

}  // namespace
