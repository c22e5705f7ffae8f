#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RK_Array.h"
#include "core/RK_Array2D.h"
#include "core/RK_List.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "tests/support/record_checks.h"
#include "tools/writers/core_writers.h"

namespace {

TEST(Array, SameCountKeepsAndRebiasesOtherCountDiscards) {
  RK_Array<int> a;
  a.resize(5, 9);
  for (int i = 5; i <= 9; ++i) a[i] = i * 10;
  const int* block = a.block();
  a.resize(0, 4);
  EXPECT_EQ(a.block(), block);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(a[i], (i + 5) * 10);
  EXPECT_EQ(a.first(), 0);
  EXPECT_EQ(a.last(), 4);
  a.resize(0, 5);
  EXPECT_EQ(a.count(), 6u);
  a.resize(0, -1);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.block(), nullptr);
  EXPECT_EQ(a.first(), 0);
  EXPECT_EQ(a.last(), -1);
}

TEST(Array, CopyAndMoveKeepBoundsAndValues) {
  RK_Array<float> a(-2, 1);
  for (int i = -2; i <= 1; ++i) a[i] = static_cast<float>(i);
  RK_Array<float> b(a);
  RK_Array<float> c;
  c = a;
  RK_Array<float> d(std::move(b));
  for (const RK_Array<float>* x : {&a, &c, &d}) {
    ASSERT_EQ(x->first(), -2);
    for (int i = -2; i <= 1; ++i) EXPECT_EQ((*x)[i], static_cast<float>(i));
  }
  EXPECT_TRUE(b.empty());  // NOLINT: checking the moved-from state on purpose
}

TEST(Array2D, ReshapeKeepsTheBlockInOrder) {
  RK_Array2D<unsigned char> g(4, 6);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) g[r][c] = static_cast<unsigned char>(r * 6 + c);
  const unsigned char* block = g.block();
  g.resize(6, 4);
  EXPECT_EQ(g.block(), block);
  EXPECT_EQ(g.rows(), 6);
  EXPECT_EQ(g.cols(), 4);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g[r][c], r * 4 + c);
}

TEST(Array2D, AnyFirstRowAndColumnAddressTheFlatPosition) {
  RK_Array2D<int> m;
  m.resize(-1, 1, 3, 4);
  EXPECT_EQ(m.rows(), 3);
  EXPECT_EQ(m.cols(), 2);
  for (int r = -1; r <= 1; ++r)
    for (int c = 3; c <= 4; ++c) m[r][c] = (r + 1) * 2 + (c - 3);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(m.block()[k], k);
  RK_Array2D<int> copy(m);
  EXPECT_NE(copy.block(), m.block());
  EXPECT_EQ(copy[1][4], 5);
  m.resize(0, -1, 0, -1);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.rows(), 0);
}

TEST(Array2D, MoveHandsOverTheBlockWithAWorkingRowTable) {
  RK_Array2D<int> m;
  m.resize(2, 3, -1, 0);
  for (int k = 0; k < 4; ++k) m.block()[k] = k;
  const int* block = m.block();
  RK_Array2D<int> moved(std::move(m));
  EXPECT_EQ(moved.block(), block);
  EXPECT_EQ(moved[3][0], 3);
  EXPECT_EQ(m.rows(), 0);  // NOLINT: checking the moved-from state on purpose
  RK_Array2D<int> assigned(1, 1);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.first_row(), 2);
  EXPECT_EQ(assigned[2][-1], 0);
}

TEST(List, ElementsNeverMoveWhenBlocksAreAdded) {
  RK_List<RK_Vector2D> list(10);
  for (int i = 0; i < 10; ++i) list.append(RK_Vector2D(static_cast<float>(i), 0.0f));
  const RK_Vector2D* first = &list[0];
  EXPECT_EQ(list.nblocks(), 1);
  list.append(RK_Vector2D(10.0f, 0.0f));
  EXPECT_EQ(list.nblocks(), 2);
  EXPECT_EQ(list.capacity(), 20);
  EXPECT_EQ(&list[0], first);
  EXPECT_EQ(list[10].x, 10.0f);
  list.clear();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.capacity(), 0);
  EXPECT_EQ(list.step(), 10);
}

TEST(List, AssignmentFitsTheCopyInOneBlock) {
  RK_List<int> a(4);
  for (int i = 0; i < 9; ++i) a.append(i);
  RK_List<int> b(2);
  b = a;
  EXPECT_EQ(b.step(), 9);
  EXPECT_EQ(b.nblocks(), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b[i], i);
  RK_List<int> empty(7);
  b = empty;
  EXPECT_EQ(b.count(), 0);
  EXPECT_EQ(b.step(), 7);
}

// A list refilled from a list no longer than its elements copies into them:
// the elements stay where they are and their texts are the new ones, also
// where a text grows, shrinks or is appended to itself afterwards.
TEST(List, AssignmentIntoEnoughElementsKeepsThemInPlace) {
  RK_List<RK_String> longer(2), shorter(5);
  for (const char* text : {"RIGHT EYEBROW", "LEFT EYE", "NOSE"}) longer.append(text);
  for (const char* text : {"FACE", "OUTER MOUTH"}) shorter.append(text);
  RK_List<RK_String> list;
  list = longer;
  const RK_String* first = &list[0];
  list = shorter;
  EXPECT_EQ(&list[0], first);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.step(), 2);
  EXPECT_EQ(list.nblocks(), 1);
  EXPECT_STREQ(list[0].text(), "FACE");
  EXPECT_STREQ(list[1].text(), "OUTER MOUTH");
  list[0] += list[0];
  EXPECT_STREQ(list[0].text(), "FACEFACE");
  list[1] = "OUTER";
  list[1] += list[1];
  EXPECT_STREQ(list[1].text(), "OUTEROUTER");
  list = longer;
  EXPECT_EQ(&list[0], first);
  EXPECT_STREQ(list[0].text(), "RIGHT EYEBROW");
  EXPECT_STREQ(list[2].text(), "NOSE");
  longer.append("MOUTH");
  list = longer;  // four elements do not fit the three: rebuilt in one block
  EXPECT_EQ(list.nblocks(), 1);
  EXPECT_EQ(list.capacity(), 4);
  EXPECT_STREQ(list[3].text(), "MOUTH");
}

template <class T>
std::vector<unsigned char> Bytes(const T& object) {
  RK_OutStream out;
  rk_write(out, object);
  return out.bytes();
}

TEST(ContainerRecords, RoundTripThroughTheWriters) {
  RK_Array<float> floats(-3, 2);
  for (int i = -3; i <= 2; ++i) floats[i] = 0.5f * static_cast<float>(i);
  RK_Array<float> floats_back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(floats), floats_back));
  EXPECT_EQ(floats_back.first(), -3);
  for (int i = -3; i <= 2; ++i) EXPECT_EQ(floats_back[i], floats[i]);

  RK_Array2D<unsigned char> grey;
  grey.resize(2, 3, -1, 1);
  for (int k = 0; k < 6; ++k) grey.block()[k] = static_cast<unsigned char>(40 + k);
  RK_Array2D<unsigned char> grey_back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(grey), grey_back));
  EXPECT_EQ(grey_back.first_row(), 2);
  EXPECT_EQ(grey_back.first_col(), -1);
  EXPECT_EQ(grey_back[3][1], 45);

  RK_List<RK_String> labels;
  labels.append("RIGHT EYE");
  labels.append("LEFT EYE");
  RK_List<RK_String> labels_back(3);
  ASSERT_TRUE(ReadsBackWhole(Bytes(labels), labels_back));
  ASSERT_EQ(labels_back.count(), 2);
  EXPECT_EQ(labels_back.step(), 2);
  EXPECT_STREQ(labels_back[1].text(), "LEFT EYE");

  RK_List<RK_Array<bool>> nested;
  RK_Array<bool> flags(0, 2);
  flags[0] = true;
  flags[1] = false;
  flags[2] = true;
  nested.append(flags);
  RK_List<RK_Array<bool>> nested_back;
  ASSERT_TRUE(ReadsBackWhole(Bytes(nested), nested_back));
  EXPECT_TRUE(nested_back[0][2]);
  EXPECT_FALSE(nested_back[0][1]);

  EXPECT_TRUE(FailsOnEveryTruncation<RK_Array<float>>(Bytes(floats)));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Array2D<unsigned char>>(Bytes(grey)));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_List<RK_String>>(Bytes(labels)));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_List<RK_Array<bool>>>(Bytes(nested)));
}

TEST(ContainerRecords, ArrayIsReadByItsBoundsNotItsCountField) {
  RK_Array<int> a(1, 3);
  a[1] = 7;
  a[2] = 8;
  a[3] = 9;
  RK_OutStream out;
  rk_write_array(out, a, 99);
  RK_Array<int> back;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), back));
  EXPECT_EQ(back.count(), 3u);
  EXPECT_EQ(back[3], 9);
}

TEST(ContainerRecords, EmptyListKeepsItsStep) {
  RK_List<int> empty;
  RK_List<int> back(6);
  back.append(1);
  ASSERT_TRUE(ReadsBackWhole(Bytes(empty), back));
  EXPECT_EQ(back.count(), 0);
  EXPECT_EQ(back.step(), 6);
}

// Hostile headers: counts and bounds that no file of this size could fill,
// negative counts, and a 2-D block that disagrees with its bounds.
TEST(ContainerRecords, HostileCountsFailWithoutAllocating) {
  struct Bounds {
    std::int64_t first, last;
  };
  for (const Bounds& b : {Bounds{0, INT32_MAX}, Bounds{0, 1LL << 40}, Bounds{5, 3}, Bounds{INT32_MIN, INT32_MAX}}) {
    RK_OutStream out;
    out.write_value<std::int64_t>(1);
    out.write_value(b.first);
    out.write_value(b.last);
    out.write_value<float>(1.0f);
    RK_Array<float> a;
    RK_InStream in(out.bytes().data(), out.size());
    EXPECT_EQ(a.read(in), nullptr) << b.first << ".." << b.last;
  }
  for (std::int32_t n : {-1, INT32_MAX, 1 << 20}) {
    RK_OutStream out;
    out.write_value(n);
    out.write_value<std::int32_t>(0);
    RK_List<RK_List<int>> list;
    RK_InStream in(out.bytes().data(), out.size());
    EXPECT_EQ(list.read(in), nullptr) << n;
    EXPECT_EQ(list.count(), 0);
  }
  RK_Array<int> six(0, 5);
  RK_OutStream out;
  for (std::int32_t bound : {0, 1, 0, 3}) out.write_value(bound);  // 2 x 4 bounds, 6 elements
  rk_write(out, six);
  RK_Array2D<int> m;
  RK_InStream in(out.bytes().data(), out.size());
  EXPECT_EQ(m.read(in), nullptr);
}

}  // namespace
