#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/RK_LUD.h"
#include "tests/core/double_reference.h"

namespace {

RK_Matrix MakeMatrix(int n, const std::vector<float>& values) {
  RK_Matrix m(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) m[r][c] = values[static_cast<std::size_t>(r * n + c)];
  return m;
}

RK_Vector MakeVector(const std::vector<float>& values) {
  RK_Vector v(static_cast<std::int32_t>(values.size()));
  for (int i = 0; i < v.length(); ++i) v[i] = values[static_cast<std::size_t>(i)];
  return v;
}

// The error report form: the message, ": ", the system error text, newline.
std::string ErrorReport(const char* message, int error_number) {
  return std::string(message) + ": " + std::strerror(error_number) + "\n";
}

struct PivotCase {
  const char* name;
  int n;
  std::vector<float> a;
  std::vector<int> index;
  int sign;
  float determinant;
};

TEST(LUD, PivotingFollowsScaledMagnitudeWithLastRowWinningTies) {
  const std::vector<PivotCase> cases = {
      {"swap matrix exchanges once", 2, {0, 1, 1, 0}, {1, 1}, -1, -1.0f},
      {"equal scaled candidates take the later row", 2, {2, 1, 2, 1.5f}, {1, 1}, -1, 1.0f},
      {"implicit scaling outranks the raw magnitude", 2, {10, 1000, 1, 1}, {1, 1}, -1, -990.0f},
      {"diagonally dominant needs no exchange", 3, {4, 1, 0, 1, 4, 1, 0, 1, 4}, {0, 1, 2}, 1, 56.0f},
  };
  for (const PivotCase& c : cases) {
    SCOPED_TRACE(c.name);
    RK_LUD lud;
    ASSERT_TRUE(lud.Decompose(MakeMatrix(c.n, c.a)));
    ASSERT_EQ(lud.index().count(), static_cast<std::uint32_t>(c.n));
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(lud.index()[i], c.index[static_cast<std::size_t>(i)]) << "step " << i;
    EXPECT_EQ(lud.sign(), c.sign);
    EXPECT_FLOAT_EQ(lud.Determinant(), c.determinant);
  }
}

TEST(LUD, FactorsReproduceThePermutedMatrix) {
  std::mt19937 rng(7);
  const RK_Matrix a = dref::ToFloat(dref::Random(6, 6, rng));
  RK_LUD lud;
  ASSERT_TRUE(lud.Decompose(a));
  // Undo the exchanges on a copy of A in the order they were made, then
  // compare with L·U.
  dref::Matrix permuted = dref::FromFloat(a);
  for (int j = 0; j < 6; ++j)
    for (int c = 0; c < 6; ++c) std::swap(permuted(j, c), permuted(lud.index()[j], c));
  const RK_Matrix& f = lud.factors();
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      double sum = r <= c ? f[r][c] : f[r][c] * f[c][c];
      for (int k = 0; k < std::min(r, c); ++k) sum += static_cast<double>(f[r][k]) * f[k][c];
      EXPECT_NEAR(sum, permuted(r, c), 1e-5) << r << "," << c;
    }
  }
}

TEST(LUD, SolveWithoutExchangesAndLeadingZerosInPlace) {
  RK_LUD lud;
  ASSERT_TRUE(lud.Decompose(MakeMatrix(3, {4, 1, 0, 1, 4, 1, 0, 1, 4})));
  RK_Vector x = MakeVector({0, 0, 3});
  ASSERT_TRUE(lud.Solve(x, x));
  // Exact solution of the tridiagonal system: (3, -12, 45) / 56.
  EXPECT_FLOAT_EQ(x[0], 3.0f / 56.0f);
  EXPECT_FLOAT_EQ(x[1], -12.0f / 56.0f);
  EXPECT_FLOAT_EQ(x[2], 45.0f / 56.0f);
}

TEST(LUD, SolveIntoAnotherVectorResizesIt) {
  RK_LUD lud;
  ASSERT_TRUE(lud.Decompose(MakeMatrix(2, {0, 1, 1, 0})));
  const RK_Vector b = MakeVector({2, 3});
  RK_Vector x(7);
  ASSERT_TRUE(lud.Solve(b, x));
  ASSERT_EQ(x.length(), 2);
  EXPECT_EQ(x[0], 3.0f);
  EXPECT_EQ(x[1], 2.0f);
  EXPECT_EQ(b[0], 2.0f);
  RK_Vector wrong(3);
  EXPECT_FALSE(lud.Solve(wrong, x));
  EXPECT_EQ(x[0], 3.0f);
}

struct FailureCase {
  const char* name;
  int n;
  std::vector<float> a;
  const char* message;
};

TEST(LUD, FailuresAreReportedAndRefuseSolving) {
  const std::vector<FailureCase> cases = {
      {"a row of zeros", 3, {1, 2, 3, 0, 0, 0, 4, 5, 6}, RK_LUD::kZeroRowMessage},
      {"an all-zero matrix", 2, {0, 0, 0, 0}, RK_LUD::kZeroRowMessage},
      {"a determinant below 1e-38", 3, {1e-20f, 0, 0, 0, 1e-20f, 0, 0, 0, 1e-20f}, RK_LUD::kSmallDeterminantMessage},
      {"rank 2 of 4: two zero pivots become 1e-20", 4, {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0},
       RK_LUD::kSmallDeterminantMessage},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RK_LUD lud;
    testing::internal::CaptureStderr();
    errno = 0;
    const bool decomposed = lud.Decompose(MakeMatrix(c.n, c.a));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(decomposed);
    EXPECT_EQ(report, ErrorReport(c.message, 0));
    RK_Vector x = MakeVector(std::vector<float>(static_cast<std::size_t>(c.n), 1.0f));
    EXPECT_FALSE(lud.Solve(x, x));
  }
}

TEST(LUD, NonSquareIsRefusedSilently) {
  RK_LUD lud;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lud.Decompose(RK_Matrix(2, 3)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LUD, ASecondDecompositionReplacesTheFirst) {
  RK_LUD lud;
  ASSERT_TRUE(lud.Decompose(MakeMatrix(3, {4, 1, 0, 1, 4, 1, 0, 1, 4})));
  ASSERT_TRUE(lud.Decompose(MakeMatrix(2, {0, 1, 1, 0})));
  EXPECT_EQ(lud.size(), 2);
  RK_Vector x = MakeVector({5, 7});
  ASSERT_TRUE(lud.Solve(x, x));
  EXPECT_EQ(x[0], 7.0f);
  EXPECT_EQ(x[1], 5.0f);
}

// ---- Cross-check against double-precision Gaussian elimination ----

enum class Family { kRandom, kIllConditioned, kGraded, kHilbert };

struct SolveCase {
  Family family;
  int n;
};

dref::Matrix Generate(const SolveCase& c, std::mt19937& rng) {
  switch (c.family) {
    case Family::kRandom:
      return dref::Random(c.n, c.n, rng);
    case Family::kIllConditioned:
      return dref::WithSingularValues(c.n, c.n, dref::GeometricSpread(c.n, 1e4), rng);
    case Family::kGraded:
      return dref::Graded(c.n, rng);
    case Family::kHilbert:
      return dref::Hilbert(c.n);
  }
  return {};
}

std::vector<SolveCase> SolveCases() {
  std::vector<SolveCase> cases;
  for (int n : {1, 2, 3, 4, 5, 8, 13, 21, 34, 53, 60}) cases.push_back({Family::kRandom, n});
  for (int n : {2, 5, 13, 34, 60}) cases.push_back({Family::kIllConditioned, n});
  for (int n : {3, 13, 60}) cases.push_back({Family::kGraded, n});
  for (int n : {2, 3, 4, 5}) cases.push_back({Family::kHilbert, n});
  return cases;
}

TEST(LUD, SolveAgreesWithDoublePrecisionElimination) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (const SolveCase& c : SolveCases()) {
    SCOPED_TRACE("family " + std::to_string(static_cast<int>(c.family)) + ", n = " + std::to_string(c.n));
    const RK_Matrix a = dref::ToFloat(Generate(c, rng));
    const dref::Matrix ad = dref::FromFloat(a);
    std::vector<double> x_true(static_cast<std::size_t>(c.n));
    for (double& v : x_true) v = uniform(rng);
    const std::vector<double> b_exact = dref::Apply(ad, x_true);
    RK_Vector b(c.n);
    for (int i = 0; i < c.n; ++i) b[i] = static_cast<float>(b_exact[static_cast<std::size_t>(i)]);
    const std::vector<double> bd = dref::FromFloat(b);
    const std::vector<double> x_ref = dref::Solve(ad, bd);

    RK_LUD lud;
    ASSERT_TRUE(lud.Decompose(a));
    RK_Vector x;
    ASSERT_TRUE(lud.Solve(b, x));
    const std::vector<double> xd = dref::FromFloat(x);

    // Backward error: the residual is a few roundings of ‖A‖·‖x‖ (observed
    // below n·eps).
    std::vector<double> residual = dref::Apply(ad, xd);
    for (int i = 0; i < c.n; ++i) residual[static_cast<std::size_t>(i)] -= bd[static_cast<std::size_t>(i)];
    double row_norm = 0.0;
    for (int r = 0; r < c.n; ++r) {
      double s = 0.0;
      for (int k = 0; k < c.n; ++k) s += std::fabs(ad(r, k));
      row_norm = std::max(row_norm, s);
    }
    const double backward = dref::MaxAbs(residual) / (row_norm * dref::MaxAbs(xd));
    EXPECT_LE(backward, 2.0 * c.n * dref::kFloatEps);

    // Forward error: bounded by the condition number times the backward error.
    std::vector<double> diff = xd;
    for (int i = 0; i < c.n; ++i) diff[static_cast<std::size_t>(i)] -= x_ref[static_cast<std::size_t>(i)];
    const double forward = dref::MaxAbs(diff) / dref::MaxAbs(x_ref);
    EXPECT_LE(forward, 2.0 * c.n * dref::kFloatEps * dref::Condition(ad));
  }
}

}  // namespace
