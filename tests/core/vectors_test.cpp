#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/RK_Matrix.h"
#include "core/RK_NBox.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "core/RK_Vector4D.h"
#include "core/rk_round.h"
#include "tests/core/double_reference.h"
#include "tests/support/record_checks.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"

namespace {

template <class T>
std::vector<unsigned char> Bytes(const T& object) {
  RK_OutStream out;
  rk_write(out, object);
  return out.bytes();
}

RK_Vector MakeVector(const std::vector<float>& values) {
  RK_Vector v(static_cast<std::int32_t>(values.size()));
  for (int i = 0; i < v.length(); ++i) v[i] = values[static_cast<std::size_t>(i)];
  return v;
}

std::vector<float> Values(const RK_Vector& v) {
  std::vector<float> out;
  for (int i = 0; i < v.length(); ++i) out.push_back(v[i]);
  return out;
}

// ---- Rounding rule and fixed vectors ----

TEST(Rounding, HalfAwayFromZero) {
  struct Case {
    float value;
    int expected;
  };
  for (const Case& c : {Case{2.5f, 3}, Case{-2.5f, -3}, Case{2.4f, 2}, Case{-2.4f, -2}, Case{0.5f, 1},
                        Case{-0.5f, -1}, Case{0.49999997f, 0}, Case{-0.49999997f, 0}, Case{-0.0f, 0}, Case{7.0f, 7},
                        Case{-1.5f, -2}, Case{8388609.0f, 8388609}, Case{-8388609.0f, -8388609}}) {
    EXPECT_EQ(rk_round(c.value), c.expected) << c.value;
    EXPECT_EQ(rk_round(static_cast<double>(c.value)), c.expected) << c.value;
    RK_Vector2D p(9.75f, c.value);
    p.round_y();
    EXPECT_EQ(p.y, static_cast<float>(c.expected)) << c.value;
    EXPECT_EQ(p.x, 9.75f);
  }
}

TEST(FixedVectors, ComponentsAreContiguousFloats) {
  RK_Vector2D a;
  RK_Vector3D b;
  RK_Vector4D c;
  EXPECT_EQ(&a.y, &a.x + 1);
  EXPECT_EQ(&b.z, &b.x + 2);
  EXPECT_EQ(&c.w, &c.x + 3);
}

TEST(FixedVectors, ArithmeticFollowsIeeeFloat) {
  const RK_Vector2D p(1.5f, -2.0f), q(0.25f, 4.0f);
  struct Case {
    const char* name;
    RK_Vector2D got;
    float x, y;
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const Case& c : {Case{"plus", p + q, 1.75f, 2.0f}, Case{"minus", p - q, 1.25f, -6.0f},
                        Case{"negate", -p, -1.5f, 2.0f}, Case{"times", p * 2.0f, 3.0f, -4.0f},
                        Case{"times on the left", 2.0f * p, 3.0f, -4.0f}, Case{"divide", p / 4.0f, 0.375f, -0.5f},
                        Case{"divide by zero", p / 0.0f, inf, -inf}}) {
    EXPECT_EQ(c.got.x, c.x) << c.name;
    EXPECT_EQ(c.got.y, c.y) << c.name;
  }
  const RK_Vector3D u(1.0f, 2.0f, -3.0f), v(0.5f, -2.0f, 3.0f);
  const RK_Vector3D sum = u + v, difference = u - v, negated = -u, half = u / 2.0f;
  EXPECT_EQ(sum.x, 1.5f);
  EXPECT_EQ(sum.y, 0.0f);
  EXPECT_EQ(sum.z, 0.0f);
  EXPECT_EQ(difference.z, -6.0f);
  EXPECT_EQ(negated.y, -2.0f);
  EXPECT_EQ(half.z, -1.5f);
  EXPECT_TRUE(std::isnan((RK_Vector3D() / 0.0f).x));
}

TEST(FixedVectors, RecordsRoundTrip) {
  const RK_Vector2D p(0.125f, -7.5f);
  RK_Vector2D p_back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(p), p_back));
  EXPECT_EQ(p_back.x, p.x);
  EXPECT_EQ(p_back.y, p.y);
  const RK_Vector3D v(1.0f, -2.0f, 3.5f);
  RK_Vector3D v_back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(v), v_back));
  EXPECT_EQ(v_back.z, 3.5f);
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Vector2D>(Bytes(p)));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Vector3D>(Bytes(v)));
}

// ---- RK_Vector ----

TEST(Vector, StartsAsZerosAndResizeKeepsOnlyTheSameLength) {
  RK_Vector v(3);
  EXPECT_EQ(Values(v), (std::vector<float>{0, 0, 0}));
  v[1] = 5.0f;
  v.resize(3);
  EXPECT_EQ(v[1], 5.0f);
  v.resize(4);
  EXPECT_EQ(Values(v), (std::vector<float>{0, 0, 0, 0}));
  v.resize(-2);
  EXPECT_EQ(v.length(), 0);
  EXPECT_EQ(v.block(), nullptr);
}

TEST(Vector, CopiesAreZeroBasedWithTheSameValues) {
  const RK_Vector a = MakeVector({1, 2, 3});
  RK_Vector b(a);
  RK_Vector c(7);
  c = a;
  for (const RK_Vector* v : {&b, &c}) {
    EXPECT_EQ(v->first(), 0);
    EXPECT_EQ(Values(*v), (std::vector<float>{1, 2, 3}));
  }
  EXPECT_NE(b.block(), a.block());
  c = c;
  EXPECT_EQ(Values(c), (std::vector<float>{1, 2, 3}));
}

TEST(Vector, ElementWiseOperationsPairByPosition) {
  const RK_Vector longer = MakeVector({1, 2, 3, 4});
  const RK_Vector shorter = MakeVector({10, 20});
  struct Case {
    const char* name;
    RK_Vector got;
    std::vector<float> expected;
  };
  RK_Vector product = longer;
  product.multiply_elements(shorter);
  RK_Vector product_short = shorter;
  product_short.multiply_elements(longer);
  RK_Vector scaled = longer;
  scaled *= 0.5f;
  const std::vector<Case> cases = {
      {"plus keeps the left length", longer + shorter, {11, 22, 3, 4}},
      {"minus keeps the left length", longer - shorter, {-9, -18, 3, 4}},
      {"plus with a longer right operand", shorter + longer, {11, 22}},
      {"minus with a longer right operand", shorter - longer, {9, 18}},
      {"product over the shorter length", product, {10, 40, 3, 4}},
      {"product of the shorter vector", product_short, {10, 40}},
      {"scaled", scaled, {0.5f, 1, 1.5f, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(Values(c.got), c.expected) << c.name;
  EXPECT_EQ(longer.dot(shorter), 50.0f);
  EXPECT_EQ(longer.dot(longer), 30.0f);
}

TEST(Vector, RecordRoundTripsAndIsRebasedToZero) {
  const RK_Vector v = MakeVector({0.5f, -1.25f, 3.0f});
  RK_Vector back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(v), back));
  EXPECT_EQ(Values(back), Values(v));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Vector>(Bytes(v)));

  RK_Array<float> biased(4, 5);
  biased[4] = 8.0f;
  biased[5] = 9.0f;
  RK_Vector rebased;
  ASSERT_TRUE(ReadsBackWhole(Bytes(biased), rebased));
  EXPECT_EQ(rebased.first(), 0);
  EXPECT_EQ(Values(rebased), (std::vector<float>{8, 9}));

  RK_Vector empty;
  RK_Vector empty_back = v;
  ASSERT_TRUE(ReadsBackWhole(Bytes(empty), empty_back));
  EXPECT_EQ(empty_back.length(), 0);
}

// ---- RK_Matrix ----

TEST(Matrix, ProductsAgreeWithDoublePrecision) {
  std::mt19937 rng(3);
  struct Shape {
    int rows, inner, cols;
  };
  for (const Shape& s : {Shape{1, 1, 1}, Shape{3, 5, 2}, Shape{4, 4, 4}, Shape{2, 7, 9}, Shape{53, 53, 53}}) {
    const RK_Matrix a = dref::ToFloat(dref::Random(s.rows, s.inner, rng));
    const RK_Matrix b = dref::ToFloat(dref::Random(s.inner, s.cols, rng));
    const dref::Matrix reference = dref::Multiply(dref::FromFloat(a), dref::FromFloat(b));
    const RK_Matrix p = a * b;
    ASSERT_EQ(p.rows(), s.rows);
    ASSERT_EQ(p.cols(), s.cols);
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.cols; ++c) EXPECT_NEAR(p[r][c], reference(r, c), s.inner * dref::kFloatEps) << r << "," << c;

    const RK_Vector x = MakeVector(std::vector<float>(static_cast<std::size_t>(s.inner), 0.5f));
    RK_Vector ax;
    ASSERT_TRUE(a.multiply(x, ax));
    ASSERT_EQ(ax.length(), s.rows);
    for (int r = 0; r < s.rows; ++r) {
      double expected = 0.0;
      for (int k = 0; k < s.inner; ++k) expected += 0.5 * a[r][k];
      EXPECT_NEAR(ax[r], expected, s.inner * dref::kFloatEps);
    }
  }
}

TEST(Matrix, MismatchedSizesAreRefused) {
  const RK_Matrix a(2, 3), b(2, 3);
  const RK_Matrix p = a * b;
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.rows(), 0);
  RK_Vector x(2), out = MakeVector({7});
  EXPECT_FALSE(a.multiply(x, out));
  EXPECT_EQ(Values(out), (std::vector<float>{7}));
  RK_Vector three(3);
  EXPECT_FALSE(RK_Matrix(3, 3).multiply(three, three));
}

TEST(Matrix, FixedSizeVectorProducts) {
  RK_Matrix m2(2, 2);
  m2[0][0] = 1.0f;
  m2[0][1] = 2.0f;
  m2[1][0] = -3.0f;
  m2[1][1] = 0.5f;
  const RK_Vector2D p = m2 * RK_Vector2D(4.0f, -1.0f);
  EXPECT_EQ(p.x, 2.0f);
  EXPECT_EQ(p.y, -12.5f);

  RK_Matrix m3(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m3[r][c] = static_cast<float>(r * 3 + c);
  const RK_Vector3D q = m3 * RK_Vector3D(1.0f, -1.0f, 2.0f);
  EXPECT_EQ(q.x, 3.0f);
  EXPECT_EQ(q.y, 9.0f);
  EXPECT_EQ(q.z, 15.0f);

  const RK_Matrix t = m3.transposed();
  EXPECT_EQ(t[0][2], 6.0f);
  EXPECT_EQ(t[2][0], 2.0f);
}

TEST(Matrix, RotationFromAngles) {
  const float tolerance = 2e-7f;
  const RK_Matrix identity = RK_Matrix::rotation(0.0f, 0.0f, 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(identity[r][c], r == c ? 1.0f : 0.0f);

  const RK_Matrix y90 = RK_Matrix::rotation(RK_Vector3D(0.0f, 90.0f, 0.0f));
  EXPECT_NEAR(y90[0][0], 0.0f, tolerance);
  EXPECT_NEAR(y90[0][1], 0.0f, tolerance);
  EXPECT_EQ(y90[0][2], -1.0f);

  // The matrix is the product of the single-axis rotations x·y·z, and it is
  // orthonormal.
  const float x = 10.0f, y = -25.0f, z = 130.0f;
  const RK_Matrix m = RK_Matrix::rotation(x, y, z);
  const RK_Matrix composed =
      RK_Matrix::rotation(x, 0.0f, 0.0f) * RK_Matrix::rotation(0.0f, y, 0.0f) * RK_Matrix::rotation(0.0f, 0.0f, z);
  const RK_Matrix gram = m * m.transposed();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(m[r][c], composed[r][c], tolerance) << r << "," << c;
      EXPECT_NEAR(gram[r][c], r == c ? 1.0f : 0.0f, 2 * tolerance) << r << "," << c;
    }
  }
  // About z by +90 degrees the y axis is carried onto x (row 0 is (cz, sz, 0)).
  const RK_Vector3D turned = RK_Matrix::rotation(0.0f, 0.0f, 90.0f) * RK_Vector3D(0.0f, 1.0f, 0.0f);
  EXPECT_NEAR(turned.x, 1.0f, tolerance);
  EXPECT_NEAR(turned.y, 0.0f, tolerance);
}

TEST(Matrix, CopiesAndResizeStayZeroBased) {
  RK_Matrix m(2, 3);
  for (int k = 0; k < 6; ++k) m.block()[k] = static_cast<float>(k);
  RK_Matrix copy(m);
  EXPECT_EQ(copy[1][2], 5.0f);
  m.resize(3, 2);  // same count: the values are kept in the new shape
  EXPECT_EQ(m[2][1], 5.0f);
  EXPECT_EQ(m[1][0], 2.0f);
  m.resize(4, 4);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m.block()[k], 0.0f);
  const RK_Matrix i3 = RK_Matrix::identity(3);
  EXPECT_EQ(i3[1][1], 1.0f);
  EXPECT_EQ(i3[1][2], 0.0f);
}

TEST(Matrix, RecordRoundTripsAndIsRebasedToZero) {
  RK_Matrix m(2, 3);
  for (int k = 0; k < 6; ++k) m.block()[k] = 0.25f * static_cast<float>(k);
  RK_Matrix back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(m), back));
  ASSERT_EQ(back.rows(), 2);
  ASSERT_EQ(back.cols(), 3);
  EXPECT_EQ(back[1][2], 1.25f);
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Matrix>(Bytes(m)));

  RK_Array2D<float> biased;
  biased.resize(-1, 0, 5, 6);
  biased[0][6] = 3.0f;
  RK_Matrix rebased;
  ASSERT_TRUE(ReadsBackWhole(Bytes(biased), rebased));
  EXPECT_EQ(rebased.first_row(), 0);
  EXPECT_EQ(rebased.first_col(), 0);
  EXPECT_EQ(rebased[1][1], 3.0f);
}

// A refused record must not leave an array whose shape describes a block
// it no longer has: here 2 by 2 bounds over a block of 6 elements, read into
// a 5 by 5 array.
TEST(Matrix, RefusedReadLeavesAConsistentShape) {
  RK_OutStream out;
  for (std::int32_t bound : {0, 1, 0, 1}) out.write_value(bound);
  rk_write(out, RK_Array<float>(0, 5));
  RK_Array2D<float> plain(5, 5);
  RK_InStream in(out.bytes().data(), out.size());
  EXPECT_EQ(plain.read(in), nullptr);
  ASSERT_EQ(static_cast<std::int64_t>(plain.rows()) * plain.cols(), static_cast<std::int64_t>(plain.count()));
  for (int r = 0; r < plain.rows(); ++r)
    for (int c = 0; c < plain.cols(); ++c) plain[r][c] = 1.0f;
}

// ---- RK_NBox ----

TEST(NBox, SetFromAPixelRectangle) {
  RK_NBox box;
  EXPECT_FALSE(box.valid);
  EXPECT_EQ(box.type_id(), 5);
  box.set(10, 20, 100, 50, 200, 400);  // x, y, w, h, rows, cols
  EXPECT_TRUE(box.valid);
  struct Case {
    const char* name;
    RK_Vector2D got;
    float x, y;
  };
  for (const Case& c : {Case{"bottom-left", box.bottom_left, 0.025f, 0.65f},
                        Case{"bottom-right", box.bottom_right, 0.275f, 0.65f},
                        Case{"top-left", box.top_left, 0.025f, 0.9f}, Case{"top-right", box.top_right, 0.275f, 0.9f},
                        Case{"centre", box.centre, 0.15f, 0.775f}, Case{"size", box.size, 0.25f, 0.25f}}) {
    EXPECT_FLOAT_EQ(c.got.x, c.x) << c.name;
    EXPECT_FLOAT_EQ(c.got.y, c.y) << c.name;
  }
}

}  // namespace
