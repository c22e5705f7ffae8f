#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/RK_SymEigen.h"
#include "tests/core/double_reference.h"

namespace {

enum class Family { kRandom, kSpread, kClustered };

struct EigenCase {
  Family family;
  int n;
};

dref::Matrix Generate(const EigenCase& c, std::mt19937& rng) {
  std::vector<double> values(static_cast<std::size_t>(c.n));
  switch (c.family) {
    case Family::kRandom:
      return dref::Symmetrised(dref::Random(c.n, c.n, rng));
    case Family::kSpread:
      // Magnitudes from 1 down to 1e-5 with alternating signs.
      values = dref::GeometricSpread(c.n, 1e5);
      for (std::size_t i = 0; i < values.size(); ++i) values[i] *= (i % 2 ? -1.0 : 1.0) / std::sqrt(1e5);
      break;
    case Family::kClustered:
      // Three values repeated: whole eigenspaces, not single vectors.
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 3) - 0.5;
      break;
  }
  return dref::SymmetricWithEigenvalues(values, rng);
}

std::vector<EigenCase> Cases() {
  std::vector<EigenCase> cases;
  for (int n : {1, 2, 3, 4, 5, 8, 13, 21, 34, 53, 60}) cases.push_back({Family::kRandom, n});
  for (int n : {3, 13, 34, 60}) cases.push_back({Family::kSpread, n});
  for (int n : {6, 21, 60}) cases.push_back({Family::kClustered, n});
  return cases;
}

TEST(SymEigen, AgreesWithDoubleJacobiAndGivesOrthonormalVectors) {
  std::mt19937 rng(31);
  for (const EigenCase& c : Cases()) {
    SCOPED_TRACE("family " + std::to_string(static_cast<int>(c.family)) + ", n = " + std::to_string(c.n));
    const RK_Matrix a = dref::ToFloat(Generate(c, rng));
    const dref::Matrix ad = dref::FromFloat(a);
    RK_SymEigen eigen;
    ASSERT_TRUE(eigen.Compute(a));
    EXPECT_TRUE(eigen.ok);
    ASSERT_EQ(eigen.values.length(), c.n);
    ASSERT_EQ(eigen.vectors.rows(), c.n);
    ASSERT_EQ(eigen.vectors.cols(), c.n);

    const std::vector<double> reference = dref::SortedEigenvalues(ad);
    const double norm = std::max(std::fabs(reference.front()), std::fabs(reference.back()));
    // A few roundings per element (observed below 1.5·n·eps).
    const double size_eps = 3.0 * c.n * dref::kFloatEps;
    std::vector<double> values = dref::FromFloat(eigen.values);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(values[static_cast<std::size_t>(i)], reference[static_cast<std::size_t>(i)], size_eps * norm) << i;
    }

    const dref::Matrix v = dref::FromFloat(eigen.vectors);
    const dref::Matrix gram = dref::Multiply(dref::Transpose(v), v);
    for (int i = 0; i < c.n; ++i)
      for (int j = 0; j < c.n; ++j) EXPECT_NEAR(gram(i, j), i == j ? 1.0 : 0.0, size_eps) << i << "," << j;

    // Column j is the eigenvector of value j: A·v_j − λ_j·v_j is small.
    const dref::Matrix av = dref::Multiply(ad, v);
    double residual = 0.0;
    for (int r = 0; r < c.n; ++r)
      for (int j = 0; j < c.n; ++j) residual = std::max(residual, std::fabs(av(r, j) - eigen.values[j] * v(r, j)));
    EXPECT_LE(residual, size_eps * norm);
  }
}

TEST(SymEigen, DiagonalMatrixGivesItsDiagonalInOrderAndTheIdentity) {
  const std::vector<float> diagonal = {3.0f, -1.0f, 2.0f, 0.5f, 0.0f};
  RK_Matrix a(5, 5);
  for (int i = 0; i < 5; ++i) a[i][i] = diagonal[static_cast<std::size_t>(i)];
  RK_SymEigen eigen;
  ASSERT_TRUE(eigen.Compute(a));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(eigen.values[i], diagonal[static_cast<std::size_t>(i)]);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(eigen.vectors[i][j], i == j ? 1.0f : 0.0f) << i << "," << j;
  }
}

TEST(SymEigen, ReadsOnlyTheLowerTriangle) {
  std::mt19937 rng(8);
  const RK_Matrix symmetric = dref::ToFloat(dref::Symmetrised(dref::Random(7, 7, rng)));
  RK_Matrix lower = symmetric;
  for (int r = 0; r < 7; ++r)
    for (int c = r + 1; c < 7; ++c) lower[r][c] = std::numeric_limits<float>::quiet_NaN();
  RK_SymEigen from_symmetric, from_lower;
  ASSERT_TRUE(from_symmetric.Compute(symmetric));
  ASSERT_TRUE(from_lower.Compute(lower));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(from_lower.values[i], from_symmetric.values[i]);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(from_lower.vectors[i][j], from_symmetric.vectors[i][j]);
  }
}

TEST(SymEigen, OkOnlyAfterASquareCompute) {
  RK_SymEigen eigen;
  EXPECT_FALSE(eigen.ok);
  EXPECT_FALSE(eigen.Compute(RK_Matrix(2, 3)));
  EXPECT_FALSE(eigen.ok);
  EXPECT_TRUE(eigen.Compute(RK_Matrix(1, 1)));
  EXPECT_TRUE(eigen.ok);
  EXPECT_EQ(eigen.values[0], 0.0f);
  EXPECT_EQ(eigen.vectors[0][0], 1.0f);
}

TEST(SymEigen, NonConvergenceWarnsOncePerValueAndReturns) {
  // NaN never passes the negligibility test, so every value uses up its
  // sweeps; each gets one warning and the computation still completes.
  RK_Matrix a(3, 3);
  a.fill(std::numeric_limits<float>::quiet_NaN());
  RK_SymEigen eigen;
  testing::internal::CaptureStderr();
  errno = 0;
  const bool computed = eigen.Compute(a);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(computed);
  EXPECT_TRUE(eigen.ok);
  const std::string one = std::string(RK_SymEigen::kManyIterationsMessage) + ": " + std::strerror(0) + "\n";
  EXPECT_EQ(report, one + one);  // the last value has no off-diagonal left
}

}  // namespace
