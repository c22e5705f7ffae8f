#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/RK_SVD.h"
#include "tests/core/double_reference.h"
#include "tests/support/record_checks.h"
#include "tools/writers/numeric_writers.h"

namespace {

enum class Family { kRandom, kIllConditioned, kRankDeficient, kHilbert, kDiagonal };

struct SvdCase {
  Family family;
  int rows;
  int cols;
};

dref::Matrix Generate(const SvdCase& c, std::mt19937& rng) {
  const int k = std::min(c.rows, c.cols);
  switch (c.family) {
    case Family::kRandom:
      return dref::Random(c.rows, c.cols, rng);
    case Family::kIllConditioned:
      return dref::WithSingularValues(c.rows, c.cols, dref::GeometricSpread(k, 1e4), rng);
    case Family::kRankDeficient: {
      std::vector<double> s = dref::GeometricSpread(k, 10.0);
      std::fill(s.begin() + k / 2, s.end(), 0.0);
      return dref::WithSingularValues(c.rows, c.cols, s, rng);
    }
    case Family::kHilbert:
      return dref::Hilbert(c.rows);
    case Family::kDiagonal: {
      dref::Matrix d(c.rows, c.cols);
      for (int i = 0; i < k; ++i) d(i, i) = (i % 2 ? -1.0 : 1.0) * (i + 1);
      return d;
    }
  }
  return {};
}

std::vector<SvdCase> Cases() {
  std::vector<SvdCase> cases;
  const int shapes[][2] = {{1, 1}, {2, 2},   {3, 3},   {5, 3},   {3, 5},   {8, 8},   {13, 13},
                           {21, 17}, {17, 21}, {34, 34}, {53, 53}, {60, 60}, {60, 40}, {40, 60}};
  for (const auto& s : shapes) cases.push_back({Family::kRandom, s[0], s[1]});
  for (int n : {5, 34, 60}) cases.push_back({Family::kIllConditioned, n, n});
  cases.push_back({Family::kIllConditioned, 60, 40});
  cases.push_back({Family::kRankDeficient, 13, 13});
  cases.push_back({Family::kRankDeficient, 40, 30});
  cases.push_back({Family::kHilbert, 8, 8});
  cases.push_back({Family::kDiagonal, 4, 4});
  cases.push_back({Family::kDiagonal, 5, 3});
  return cases;
}

// max |(XᵀX − I)(i, j)| over the columns of x listed in `columns`.
double OrthonormalityError(const dref::Matrix& x, const std::vector<int>& columns) {
  double worst = 0.0;
  for (int i : columns) {
    for (int j : columns) {
      double dot = 0.0;
      for (int r = 0; r < x.rows; ++r) dot += x(r, i) * x(r, j);
      worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
    }
  }
  return worst;
}

TEST(SVD, AgreesWithDoublePrecisionAndReconstructsItsInput) {
  std::mt19937 rng(99);
  for (const SvdCase& c : Cases()) {
    SCOPED_TRACE("family " + std::to_string(static_cast<int>(c.family)) + ", " + std::to_string(c.rows) + " x " +
                 std::to_string(c.cols));
    const RK_Matrix a = dref::ToFloat(Generate(c, rng));
    const dref::Matrix ad = dref::FromFloat(a);
    RK_SVD svd;
    ASSERT_TRUE(svd.Decompose(a));
    ASSERT_EQ(svd.u.rows(), c.rows);
    ASSERT_EQ(svd.u.cols(), c.cols);
    ASSERT_EQ(svd.v.rows(), c.cols);
    ASSERT_EQ(svd.v.cols(), c.cols);
    ASSERT_EQ(svd.w.length(), c.cols);

    const std::vector<double> reference = dref::SortedSingularValues(ad);
    const double largest = reference.back();
    // A few roundings per element of the larger dimension: the usual size of
    // single-precision SVD errors (observed up to about 1.3 times size·eps).
    const double size_eps = 3.0 * std::max(c.rows, c.cols) * dref::kFloatEps;
    const double tolerance = size_eps * largest;
    std::vector<double> w = dref::FromFloat(svd.w);
    for (double value : w) EXPECT_GE(value, 0.0);
    std::sort(w.begin(), w.end());
    for (int i = 0; i < c.cols; ++i) EXPECT_NEAR(w[static_cast<std::size_t>(i)], reference[static_cast<std::size_t>(i)], tolerance) << i;

    const dref::Matrix u = dref::FromFloat(svd.u);
    const dref::Matrix v = dref::FromFloat(svd.v);
    double reconstruction = 0.0;
    for (int r = 0; r < c.rows; ++r) {
      for (int col = 0; col < c.cols; ++col) {
        double sum = 0.0;
        for (int k = 0; k < c.cols; ++k) sum += u(r, k) * svd.w[k] * v(col, k);
        reconstruction = std::max(reconstruction, std::fabs(sum - ad(r, col)));
      }
    }
    EXPECT_LE(reconstruction, tolerance);

    std::vector<int> all, nonzero;
    for (int k = 0; k < c.cols; ++k) {
      all.push_back(k);
      if (svd.w[k] > 0.0f) nonzero.push_back(k);
    }
    EXPECT_LE(OrthonormalityError(v, all), size_eps);
    EXPECT_LE(OrthonormalityError(u, nonzero), size_eps);
  }
}

TEST(SVD, TruncateKeepsValuesAtTheThresholdAndZeroesThoseBelow) {
  struct Case {
    const char* name;
    float t;
    std::vector<float> w;
    std::vector<float> expected;
  };
  const float below = std::nextafter(1e-6f, 0.0f);
  const float four_below = std::nextafter(4.0f * 1e-6f, 0.0f);
  const std::vector<Case> cases = {
      {"largest 1", 1e-6f, {0.5f, 1e-6f, below, 1.0f}, {0.5f, 1e-6f, 0.0f, 1.0f}},
      {"largest 4", 1e-6f, {4.0f * 1e-6f, 4.0f, four_below, 0.0f}, {4.0f * 1e-6f, 4.0f, 0.0f, 0.0f}},
      {"half the largest", 0.5f, {3.0f, 1.5f, std::nextafter(1.5f, 0.0f), 2.0f}, {3.0f, 1.5f, 0.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RK_SVD svd;
    svd.w.resize(static_cast<std::int32_t>(c.w.size()));
    for (int i = 0; i < svd.w.length(); ++i) svd.w[i] = c.w[static_cast<std::size_t>(i)];
    svd.Truncate(c.t);
    EXPECT_EQ(svd.threshold, c.t);
    for (int i = 0; i < svd.w.length(); ++i) EXPECT_EQ(svd.w[i], c.expected[static_cast<std::size_t>(i)]) << i;
  }
}

TEST(SVD, DecomposeTruncatesAtOneMillionth) {
  // Singular values 1, 2e-6 and 5e-7 of a diagonal matrix: the last falls
  // below 1e-6 times the largest.
  RK_Matrix a(3, 3);
  a[0][0] = 1.0f;
  a[1][1] = 2e-6f;
  a[2][2] = -5e-7f;
  RK_SVD svd;
  svd.Truncate(0.25f);
  ASSERT_TRUE(svd.Decompose(a));
  EXPECT_EQ(svd.threshold, RK_SVD::kDefaultThreshold);
  std::vector<float> w = {svd.w[0], svd.w[1], svd.w[2]};
  std::sort(w.begin(), w.end());
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1], 2e-6f);
  EXPECT_FLOAT_EQ(w[2], 1.0f);
}

TEST(SVD, DegenerateInputsFinish) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RK_Matrix poisoned(4, 3);
  poisoned.fill(1.0f);
  poisoned[2][1] = nan;
  RK_SVD svd;
  EXPECT_TRUE(svd.Decompose(poisoned));  // stops after its sweep limits
  EXPECT_EQ(svd.w.length(), 3);

  EXPECT_TRUE(svd.Decompose(RK_Matrix(3, 3)));  // all zero
  for (int i = 0; i < 3; ++i) EXPECT_EQ(svd.w[i], 0.0f);
  EXPECT_TRUE(svd.Decompose(RK_Matrix()));
  EXPECT_EQ(svd.w.length(), 0);
}

TEST(SVD, ConstructingFromAMatrixDecomposesIt) {
  RK_Matrix a(2, 2);
  a[0][1] = 3.0f;
  a[1][0] = -2.0f;
  const RK_SVD svd(a);
  std::vector<float> w = {svd.w[0], svd.w[1]};
  std::sort(w.begin(), w.end());
  EXPECT_FLOAT_EQ(w[0], 2.0f);
  EXPECT_FLOAT_EQ(w[1], 3.0f);
}

RK_SVD SmallDecomposition() {
  std::mt19937 rng(5);
  RK_SVD svd(dref::ToFloat(dref::Random(4, 3, rng)));
  svd.threshold = 0.125f;
  return svd;
}

TEST(SVD, RecordRoundTripsThroughItsWriter) {
  const RK_SVD original = SmallDecomposition();
  RK_OutStream out;
  rk_write(out, original);
  RK_SVD copy;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), copy));
  EXPECT_EQ(copy.threshold, 0.125f);
  ASSERT_EQ(copy.u.rows(), 4);
  ASSERT_EQ(copy.u.cols(), 3);
  ASSERT_EQ(copy.v.rows(), 3);
  ASSERT_EQ(copy.w.length(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(copy.w[k], original.w[k]);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(copy.u[r][k], original.u[r][k]);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(copy.v[r][k], original.v[r][k]);
  }
  EXPECT_TRUE(FailsOnEveryTruncation<RK_SVD>(out.bytes()));
}

TEST(SVD, RecordWhoseShapesDisagreeIsRefused) {
  struct Case {
    const char* name;
    int u_cols;
    int w_length;
    int v_size;
  };
  for (const Case& c : {Case{"u has more columns than w", 4, 3, 3}, Case{"w longer than v", 3, 4, 3},
                        Case{"v smaller than w", 3, 3, 2}}) {
    SCOPED_TRACE(c.name);
    RK_SVD svd;
    svd.u = RK_Matrix(5, c.u_cols);
    svd.w = RK_Vector(c.w_length);
    svd.v = RK_Matrix(c.v_size, c.v_size);
    RK_OutStream out;
    rk_write(out, svd);
    RK_InStream in(out.bytes().data(), out.size());
    RK_SVD read;
    EXPECT_EQ(read.read(in), nullptr);
  }
}

}  // namespace
