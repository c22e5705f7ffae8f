#include <gtest/gtest.h>

#include "detect/XMatrix.h"

namespace {

XMatrix FromRows(std::int32_t rows, std::int32_t cols, std::initializer_list<double> values) {
  XMatrix m(rows, cols);
  std::int32_t k = 0;
  for (double v : values) {
    m.at(k / cols, k % cols) = v;
    ++k;
  }
  return m;
}

TEST(XMatrix, ZeroIdentityAndProduct) {
  const XMatrix zero(2, 3);
  EXPECT_EQ(zero.count(), 6);
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(zero.at(k / 3, k % 3), 0.0);
  const XMatrix a = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
  const XMatrix b = FromRows(3, 2, {7, 8, 9, 10, 11, 12});
  const XMatrix p = a * b;
  ASSERT_EQ(p.rows(), 2);
  ASSERT_EQ(p.cols(), 2);
  EXPECT_EQ(p.at(0, 0), 58.0);
  EXPECT_EQ(p.at(0, 1), 64.0);
  EXPECT_EQ(p.at(1, 0), 139.0);
  EXPECT_EQ(p.at(1, 1), 154.0);
  const XMatrix i = a * XMatrix::identity(3);
  for (std::int32_t k = 0; k < 6; ++k) EXPECT_EQ(i.at(k / 3, k % 3), a.at(k / 3, k % 3));
}

// A copy shares the block until one side writes.
TEST(XMatrix, CopiesShareUntilWritten) {
  XMatrix a = FromRows(2, 2, {1, 2, 3, 4});
  XMatrix b = a;
  EXPECT_TRUE(a.shared());
  b.at(0, 0) = 9.0;
  EXPECT_FALSE(a.shared());
  EXPECT_EQ(a.at(0, 0), 1.0);
  EXPECT_EQ(b.at(0, 0), 9.0);
  EXPECT_EQ(b.at(1, 1), 4.0);
}

// The first column's largest entry is in the last row: the elimination
// must pivot (a zero sits on the diagonal) and still give the inverse.
TEST(XMatrix, InverseWithPartialPivoting) {
  const XMatrix a = FromRows(3, 3, {0, 2, 1, 1, 1, 0, 4, 0, 3});
  const XMatrix inv = a.inverse();
  const XMatrix p = a * inv;
  for (std::int32_t r = 0; r < 3; ++r) {
    for (std::int32_t c = 0; c < 3; ++c) EXPECT_NEAR(p.at(r, c), r == c ? 1.0 : 0.0, 1e-15) << r << "," << c;
  }
  EXPECT_EQ(a.at(0, 0), 0.0);  // the source is untouched
}

TEST(XMatrixDeathTest, FatalMessages) {
  const XMatrix a(2, 3);
  EXPECT_EXIT(a * a, ::testing::ExitedWithCode(1), "^Mismatched sizes when multiplying matrices/XVectors.\n$");
  const XMatrix singular = FromRows(2, 2, {1, 2, 2, 4});
  EXPECT_EXIT(singular.inverse(), ::testing::ExitedWithCode(1), "^Singular matrix!\n$");
}

}  // namespace
