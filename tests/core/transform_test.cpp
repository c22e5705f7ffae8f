#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/RK_LUD.h"
#include "core/RK_Transform2D.h"

namespace {

RK_List<RK_Vector2D> Points(const std::vector<RK_Vector2D>& points) {
  RK_List<RK_Vector2D> list;
  for (const RK_Vector2D& p : points) list.append(p);
  return list;
}

RK_Vector Flat(const std::vector<RK_Vector2D>& points) {
  RK_Vector flat(static_cast<std::int32_t>(2 * points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    flat[static_cast<std::int32_t>(2 * i)] = points[i].x;
    flat[static_cast<std::int32_t>(2 * i + 1)] = points[i].y;
  }
  return flat;
}

struct FitCase {
  const char* name;
  std::vector<RK_Vector2D> source;
  std::vector<RK_Vector2D> target;
  float a, b, tx, ty;
  RK_Vector2D probe;
  RK_Vector2D probe_image;
};

void ExpectFit(const RK_Transform2D& t, const FitCase& c) {
  const float tolerance = 1e-5f;
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.params.length(), 4);
  EXPECT_NEAR(t.params[0], c.a, tolerance);
  EXPECT_NEAR(t.params[1], c.b, tolerance);
  EXPECT_NEAR(t.params[2], c.tx, tolerance);
  EXPECT_NEAR(t.params[3], c.ty, tolerance);
  const float scale = std::sqrt(c.a * c.a + c.b * c.b);
  EXPECT_NEAR(t.scale, scale, tolerance);
  EXPECT_NEAR(t.rotation[0][0], c.a / scale, tolerance);
  EXPECT_NEAR(t.rotation[0][1], -c.b / scale, tolerance);
  EXPECT_NEAR(t.rotation[1][0], c.b / scale, tolerance);
  EXPECT_NEAR(t.rotation[1][1], c.a / scale, tolerance);
  EXPECT_NEAR(t.translation.x, c.tx, tolerance);
  EXPECT_NEAR(t.translation.y, c.ty, tolerance);
  const RK_Vector2D image = t.apply(c.probe);
  EXPECT_NEAR(image.x, c.probe_image.x, tolerance);
  EXPECT_NEAR(image.y, c.probe_image.y, tolerance);
}

TEST(Transform2D, FitsBothFormsToKnownSimilarities) {
  const std::vector<RK_Vector2D> triangle = {{0.3f, 0.2f}, {0.7f, 0.25f}, {0.5f, 0.8f}};
  const std::vector<FitCase> cases = {
      {"two points: scale 2, +90 degrees, shift (2, 3)",
       {{0, 0}, {1, 0}},
       {{2, 3}, {2, 5}},
       0, 2, 2, 3,
       {0, 1},
       {0, 3}},
      {"a point set onto itself is the identity", triangle, triangle, 1, 0, 0, 0, {4, -1}, {4, -1}},
      {"half scale and a shift",
       {{0, 0}, {2, 0}, {0, 2}},
       {{1, 1}, {2, 1}, {1, 2}},
       0.5f, 0, 1, 1,
       {4, 4},
       {3, 3}},
      {"a half turn", {{1, 0}, {0, 1}, {-1, -1}}, {{-1, 0}, {0, -1}, {1, 1}}, -1, 0, 0, 0, {2, 3}, {-2, -3}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("point lists");
      ExpectFit(RK_Transform2D(Points(c.source), Points(c.target)), c);
    }
    {
      SCOPED_TRACE("flat vectors");
      ExpectFit(RK_Transform2D(Flat(c.source), Flat(c.target)), c);
    }
  }
}

// Noisy correspondences: the fit must match a double-precision least-squares
// solution of the same model.
TEST(Transform2D, AgreesWithADoublePrecisionLeastSquaresFit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> coordinate(0.0f, 640.0f);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  for (int n : {2, 3, 5, 20, 68}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    std::vector<RK_Vector2D> source, target;
    for (int i = 0; i < n; ++i) {
      const RK_Vector2D p(coordinate(rng), coordinate(rng));
      source.push_back(p);
      target.emplace_back(0.8f * p.x - 0.3f * p.y + 40.0f + noise(rng), 0.3f * p.x + 0.8f * p.y - 25.0f + noise(rng));
    }
    // Normal equations of min Σ |(a x − b y + tx, b x + a y + ty) − (u, v)|²
    // in double, by centring (the exact closed form).
    double mx = 0, my = 0, mu = 0, mv = 0;
    for (int i = 0; i < n; ++i) {
      mx += source[static_cast<std::size_t>(i)].x / n;
      my += source[static_cast<std::size_t>(i)].y / n;
      mu += target[static_cast<std::size_t>(i)].x / n;
      mv += target[static_cast<std::size_t>(i)].y / n;
    }
    double sxx = 0, sa = 0, sb = 0;
    for (int i = 0; i < n; ++i) {
      const double x = source[static_cast<std::size_t>(i)].x - mx, y = source[static_cast<std::size_t>(i)].y - my;
      const double u = target[static_cast<std::size_t>(i)].x - mu, v = target[static_cast<std::size_t>(i)].y - mv;
      sxx += x * x + y * y;
      sa += x * u + y * v;
      sb += x * v - y * u;
    }
    const double a = sa / sxx, b = sb / sxx;
    const double tx = mu - (a * mx - b * my), ty = mv - (b * mx + a * my);

    const RK_Transform2D t(Points(source), Points(target));
    ASSERT_TRUE(t.ok());
    // The float normal equations hold sums of squares of coordinates up to
    // 640 (about 1e7): a and b agree to a few 1e-7, the shifts to a few 1e-4
    // pixels (observed); the bounds leave a tenfold margin.
    EXPECT_NEAR(t.params[0], a, 2e-6);
    EXPECT_NEAR(t.params[1], b, 2e-6);
    EXPECT_NEAR(t.params[2], tx, 2e-3);
    EXPECT_NEAR(t.params[3], ty, 2e-3);
  }
}

TEST(Transform2D, DegenerateInputsLeaveTheIdentityAndSayNotOk) {
  struct Case {
    const char* name;
    RK_Transform2D transform;
    bool reports;
  };
  RK_Vector one(1);
  one[0] = 3.0f;
  testing::internal::CaptureStderr();
  const std::vector<Case> cases = {
      {"a flat vector of length 1: all sums 0", RK_Transform2D(one, one), true},
      {"a single point", RK_Transform2D(Points({{1, 2}}), Points({{3, 4}})), true},
      {"lists of different lengths", RK_Transform2D(Points({{0, 0}, {1, 0}}), Points({{2, 3}})), false},
      {"flat vectors of different lengths", RK_Transform2D(Flat({{0, 0}, {1, 0}}), Flat({{2, 3}})), false},
  };
  const std::string reports = testing::internal::GetCapturedStderr();
  std::size_t expected_reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.transform.ok());
    EXPECT_EQ(c.transform.scale, 1.0f);
    const RK_Vector2D p = c.transform.apply(RK_Vector2D(5.0f, -6.0f));
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, -6.0f);
    if (c.reports) ++expected_reports;
  }
  std::size_t found = 0;
  for (std::size_t at = reports.find("RK_LUD::Decompose() Error!"); at != std::string::npos;
       at = reports.find("RK_LUD::Decompose() Error!", at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, expected_reports);
}

TEST(Transform2D, CoincidentTargetsCollapseEverythingOntoThem) {
  const RK_Transform2D t(Points({{0, 0}, {1, 0}, {0, 1}}), Points({{4, 4}, {4, 4}, {4, 4}}));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.scale, 0.0f);
  const RK_Vector2D p = t.apply(RK_Vector2D(10.0f, -3.0f));
  EXPECT_NEAR(p.x, 4.0f, 1e-5f);
  EXPECT_NEAR(p.y, 4.0f, 1e-5f);
}

TEST(Transform2D, DefaultIsTheIdentity) {
  const RK_Transform2D t;
  EXPECT_TRUE(t.ok());
  EXPECT_EQ(t.params[0], 1.0f);
  EXPECT_EQ(t.params[1], 0.0f);
  const RK_Vector2D p = t.apply(RK_Vector2D(0.25f, 8.0f));
  EXPECT_EQ(p.x, 0.25f);
  EXPECT_EQ(p.y, 8.0f);
}

}  // namespace
