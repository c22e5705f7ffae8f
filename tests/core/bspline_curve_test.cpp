#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/RK_BSplineCurve.h"
#include "tests/core/double_reference.h"

namespace {

RK_Vector Point(std::initializer_list<float> values) {
  RK_Vector v(static_cast<std::int32_t>(values.size()));
  std::int32_t i = 0;
  for (float x : values) v[i++] = x;
  return v;
}

RK_List<RK_Vector> Points(std::initializer_list<RK_Vector> points) {
  RK_List<RK_Vector> list;
  for (const RK_Vector& p : points) list.append(p);
  return list;
}

void ExpectVector(const RK_Vector& actual, std::initializer_list<float> expected, float tolerance) {
  ASSERT_EQ(actual.length(), static_cast<std::int32_t>(expected.size()));
  std::int32_t i = 0;
  for (float x : expected) {
    EXPECT_NEAR(actual[i], x, tolerance) << "component " << i;
    ++i;
  }
}

TEST(BSplineCurve, DegreeOneThroughThreePointsIsTheirPolygon) {
  const RK_BSplineCurve curve(Points({Point({0, 0}), Point({3, 0}), Point({3, 4})}), 1, 0);
  ASSERT_TRUE(curve.valid());
  const float third = 3.0f / 7.0f;
  const float parameters[] = {0.0f, third, 1.0f};
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(curve.parameters()[i], parameters[i]);
  const float knots[] = {0.0f, 0.0f, third, 1.0f, 1.0f};
  ASSERT_EQ(curve.knots().count(), 5u);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(curve.knots()[i], knots[i]);
  ExpectVector(curve.control_points()[1], {3, 0}, 1e-5f);
  ExpectVector(curve.Evaluate(third, 0), {3, 0}, 1e-5f);
  ExpectVector(curve.Evaluate(0.2f, 1), {7, 0}, 1e-4f);
  ExpectVector(curve.Evaluate(0.7f, 1), {0, 7}, 1e-4f);
  ExpectVector(curve.Evaluate(0.2f, 2), {0, 0}, 0.0f);
  ExpectVector(curve.Evaluate(0.2f, -1), {0, 0}, 0.0f);
  ExpectVector(curve.Evaluate(1.0f, 0), {3, 4}, 1e-5f);
}

TEST(BSplineCurve, UniformParametersAndAveragedKnots) {
  const RK_BSplineCurve curve(Points({Point({0, 0}), Point({1, 5}), Point({2, 1}), Point({9, 9})}), 2, 1);
  ASSERT_TRUE(curve.valid());
  const float parameters[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(curve.parameters()[i], parameters[i]);
  // Degree 2 over four points: one inner knot, the mean of parameters 1 and 2.
  const float knots[] = {0, 0, 0, 0.5f, 1, 1, 1};
  ASSERT_EQ(curve.knots().count(), 7u);
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(curve.knots()[i], knots[i]);
}

// Textbook interpolation in double precision: Cox–de Boor basis functions by
// their recursive definition, Gaussian elimination, and the derivative from
// the basis-function derivative formula.
struct ReferenceCurve {
  int degree;
  std::vector<double> knots;
  std::vector<std::vector<double>> control;

  double Basis(int i, int p, double u) const {
    if (p == 0) {
      const int last_span = static_cast<int>(control.size()) - 1;
      if (u >= knots.back()) return i == last_span ? 1.0 : 0.0;
      return knots[i] <= u && u < knots[i + 1] ? 1.0 : 0.0;
    }
    return Ratio(u - knots[i], knots[i + p] - knots[i]) * Basis(i, p - 1, u) +
           Ratio(knots[i + p + 1] - u, knots[i + p + 1] - knots[i + 1]) * Basis(i + 1, p - 1, u);
  }
  double BasisDerivative(int i, double u) const {
    const int p = degree;
    return Ratio(p, knots[i + p] - knots[i]) * Basis(i, p - 1, u) -
           Ratio(p, knots[i + p + 1] - knots[i + 1]) * Basis(i + 1, p - 1, u);
  }
  static double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

  std::vector<double> At(double u, bool derivative) const {
    std::vector<double> sum(control[0].size(), 0.0);
    for (std::size_t i = 0; i < control.size(); ++i) {
      const int index = static_cast<int>(i);
      const double n = derivative ? BasisDerivative(index, u) : Basis(index, degree, u);
      for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += n * control[i][c];
    }
    return sum;
  }
};

ReferenceCurve Interpolate(const std::vector<std::vector<double>>& q, int p, bool chord_length) {
  const int n = static_cast<int>(q.size()) - 1;
  std::vector<double> chords(q.size(), 0.0), parameters(q.size(), 0.0);
  double total = 0.0;
  for (int k = 1; k <= n; ++k) {
    double s = 0.0;
    for (std::size_t c = 0; c < q[0].size(); ++c) s += (q[k][c] - q[k - 1][c]) * (q[k][c] - q[k - 1][c]);
    chords[k] = std::sqrt(s);
    total += chords[k];
  }
  for (int k = 1; k <= n; ++k) parameters[k] = chord_length ? parameters[k - 1] + chords[k] / total : double(k) / n;
  ReferenceCurve curve{p, std::vector<double>(static_cast<std::size_t>(n + p + 2), 0.0), {}};
  for (int j = n + 1; j <= n + p + 1; ++j) curve.knots[j] = 1.0;
  for (int j = 1; j <= n - p; ++j) {
    for (int i = j; i < j + p; ++i) curve.knots[j + p] += parameters[i] / p;
  }
  curve.control.assign(q.size(), {});
  dref::Matrix a(n + 1, n + 1);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) a(i, j) = curve.Basis(j, p, parameters[i]);
  for (std::size_t c = 0; c < q[0].size(); ++c) {
    std::vector<double> b;
    for (const auto& point : q) b.push_back(point[c]);
    const std::vector<double> x = dref::Solve(a, b);
    for (int i = 0; i <= n; ++i) curve.control[i].push_back(x[i]);
  }
  return curve;
}

struct InterpolationCase {
  int points;
  int dimension;
  int degree;
  bool chord_length;
};

TEST(BSplineCurve, InterpolationAgreesWithDoublePrecision) {
  const InterpolationCase cases[] = {{3, 2, 1, true}, {6, 2, 1, false}, {5, 2, 2, true}, {8, 3, 2, false},
                                     {7, 2, 3, true}, {12, 2, 3, true}, {4, 3, 3, false}, {20, 2, 1, true}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(0.5, 10.0);
  for (const InterpolationCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " points, dimension " + std::to_string(c.dimension) + ", degree " +
                 std::to_string(c.degree) + (c.chord_length ? ", chord length" : ", uniform"));
    // A wandering path of points, rounded to float so both sides see the same data.
    std::vector<std::vector<double>> q(static_cast<std::size_t>(c.points), std::vector<double>(c.dimension, 0.0));
    RK_List<RK_Vector> points;
    for (int i = 0; i < c.points; ++i) {
      RK_Vector p(c.dimension);
      for (int d = 0; d < c.dimension; ++d) {
        q[i][d] = static_cast<float>((i > 0 ? q[i - 1][d] : 0.0) + step(rng) * (d == 0 ? 1.0 : 0.6));
        p[d] = static_cast<float>(q[i][d]);
      }
      points.append(p);
    }
    const ReferenceCurve reference = Interpolate(q, c.degree, c.chord_length);
    const RK_BSplineCurve curve(points, c.degree, c.chord_length ? 0 : 1);
    ASSERT_TRUE(curve.valid());
    const double scale = std::fabs(q.back()[0]);
    for (int i = 0; i <= 40; ++i) {
      const double u = i / 40.0;
      const std::vector<double> expected = reference.At(u, false);
      const std::vector<double> slope = reference.At(u, true);
      const RK_Vector actual = curve.Evaluate(static_cast<float>(u), 0);
      const RK_Vector derivative = curve.Evaluate(static_cast<float>(u), 1);
      for (int d = 0; d < c.dimension; ++d) {
        EXPECT_NEAR(actual[d], expected[d], 2e-5 * scale) << "u " << u;
        EXPECT_NEAR(derivative[d], slope[d], 2e-4 * scale * (c.points - 1)) << "u " << u;
      }
    }
  }
}

struct NearestCase {
  const char* what;
  std::initializer_list<float> query;
  float expected;
};

TEST(BSplineCurve, NearestParameter) {
  // Chord lengths 300, 400 and 500: data points at parameters 0, 0.25, 7/12, 1.
  const RK_BSplineCurve curve(
      Points({Point({0, 0}), Point({300, 0}), Point({300, 400}), Point({600, 800})}), 1, 0);
  const NearestCase cases[] = {
      {"data point 1", {300, 0}, 0.25f},
      {"data point 2", {300, 400}, 7.0f / 12.0f},
      {"last data point", {600, 800}, 1.0f},
      {"beside the first segment", {120, -40}, 0.1f},
      {"beside the second segment", {330, 200}, 0.25f + 200.0f / 1200.0f},
      {"before the start", {-50, 0}, 0.0f},
  };
  for (const NearestCase& c : cases) {
    EXPECT_NEAR(curve.NearestParameter(Point(c.query), 50), c.expected, 1e-5f) << c.what;
  }
}

TEST(BSplineCurve, NearestParameterStopsAtAMidpointWithinTheTolerance) {
  // On a curve half a unit long, several interval midpoints already lie
  // within 0.1 of (0.2, 0): the nearest of them (7/18) wins, not 0.4.
  const RK_BSplineCurve curve(Points({Point({0, 0}), Point({0.25f, 0}), Point({0.5f, 0})}), 1, 0);
  EXPECT_FLOAT_EQ(curve.NearestParameter(Point({0.2f, 0}), 50), 7.0f / 18.0f);
}

TEST(BSplineCurve, RefusedConstructions) {
  struct Refused {
    const char* what;
    RK_List<RK_Vector> points;
    std::int32_t degree;
  };
  const Refused cases[] = {
      {"one point", Points({Point({1, 2})}), 1},
      {"degree 0", Points({Point({1, 2}), Point({3, 4})}), 0},
      {"degree as high as the point count", Points({Point({1, 2}), Point({3, 4})}), 2},
      {"points of different lengths", Points({Point({1, 2}), Point({3, 4, 5})}), 1},
      {"empty points", Points({RK_Vector(), RK_Vector()}), 1},
  };
  for (const Refused& c : cases) {
    const RK_BSplineCurve curve(c.points, c.degree, 0);
    EXPECT_FALSE(curve.valid()) << c.what;
    EXPECT_EQ(curve.Evaluate(0.5f, 0).length(), 0) << c.what;
    EXPECT_EQ(curve.NearestParameter(Point({1, 2}), 50), 0.0f) << c.what;
  }
}

// Everything a curve shows, compared exactly: a refit must leave nothing of
// the earlier curve behind in the storage it reuses.
void ExpectSameCurve(const RK_BSplineCurve& refitted, const RK_BSplineCurve& fresh) {
  ASSERT_EQ(refitted.valid(), fresh.valid());
  ASSERT_EQ(refitted.parameters().count(), fresh.parameters().count());
  for (std::int32_t i = 0; i < fresh.parameters().count(); ++i) EXPECT_EQ(refitted.parameters()[i], fresh.parameters()[i]);
  ASSERT_EQ(refitted.knots().count(), fresh.knots().count());
  for (std::int32_t i = 0; i < fresh.knots().count(); ++i) EXPECT_EQ(refitted.knots()[i], fresh.knots()[i]);
  ASSERT_EQ(refitted.control_points().count(), fresh.control_points().count());
  for (std::int32_t i = 0; i < fresh.control_points().count(); ++i) {
    for (std::int32_t c = 0; c < fresh.dimension(); ++c) EXPECT_EQ(refitted.control_points()[i][c], fresh.control_points()[i][c]);
  }
  RK_Vector out(7);  // of the wrong length: Evaluate sizes it
  for (std::int32_t k = 0; k <= fresh.degree() + 1; ++k) {
    for (int i = 0; i <= 20; ++i) {
      const float u = static_cast<float>(i) / 20.0f;
      const RK_Vector expected = fresh.Evaluate(u, k);
      refitted.Evaluate(u, k, out);
      ASSERT_EQ(out.length(), expected.length());
      for (std::int32_t c = 0; c < expected.length(); ++c) EXPECT_EQ(out[c], expected[c]) << "k " << k << " u " << u;
    }
  }
  for (const RK_Vector& query : {Point({3, 1}), Point({20, 9}), Point({-4, 2})}) {
    EXPECT_EQ(refitted.NearestParameter(query, 50), fresh.NearestParameter(query, 50));
  }
}

RK_List<RK_Vector> Wander(std::mt19937& rng, int count, int dimension) {
  std::uniform_real_distribution<float> step(0.5f, 6.0f);
  RK_List<RK_Vector> points;
  RK_Vector p(dimension);
  for (int i = 0; i < count; ++i) {
    for (int d = 0; d < dimension; ++d) p[d] += step(rng) * (d == 0 ? 1.0f : 0.4f);
    points.append(p);
  }
  return points;
}

TEST(BSplineCurve, RefitIsAFreshCurve) {
  struct Refit {
    int points;
    int dimension;
    int degree;
    int parameter_flag;
  };
  // The same shape twice (all storage reused with other values in it), as
  // many points at a lower degree (a system with fewer entries per row), a
  // refused fit, then other counts, degrees and dimensions.
  const Refit fits[] = {{5, 2, 2, 0}, {5, 2, 2, 0}, {5, 2, 1, 0}, {1, 2, 1, 0},
                        {7, 2, 3, 1}, {5, 3, 1, 0}, {9, 2, 1, 0}};
  std::mt19937 rng(11);
  RK_BSplineCurve curve;
  EXPECT_FALSE(curve.valid());
  for (const Refit& f : fits) {
    SCOPED_TRACE(std::to_string(f.points) + " points, degree " + std::to_string(f.degree));
    const RK_List<RK_Vector> points = Wander(rng, f.points, f.dimension);
    EXPECT_EQ(curve.Fit(points, f.degree, f.parameter_flag), f.points > f.degree);
    ExpectSameCurve(curve, RK_BSplineCurve(points, f.degree, f.parameter_flag));
  }
}

TEST(BSplineCurve, CoincidentPointsGetUniformParameters) {
  const RK_BSplineCurve curve(Points({Point({2, 2}), Point({2, 2}), Point({2, 2})}), 1, 0);
  ASSERT_TRUE(curve.valid());
  EXPECT_FLOAT_EQ(curve.parameters()[1], 0.5f);
  ExpectVector(curve.Evaluate(0.3f, 0), {2, 2}, 1e-6f);
  EXPECT_TRUE(std::isfinite(curve.NearestParameter(Point({5, 5}), 50)));
}

}  // namespace
