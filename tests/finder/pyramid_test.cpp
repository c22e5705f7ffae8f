#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detect/XFoundArea.h"
#include "detect/XPyramid.h"

namespace {

TEST(XPyramid, LevelCountsAndSearchedLevels) {
  EXPECT_EQ(XLevelCount(60, 60, 20), 6);  // 60, 50, 41, 34, 28, 23
  EXPECT_EQ(XLevelCount(80, 80, 20), 8);  // down to 20
  EXPECT_EQ(XLevelCount(24, 100, 20), 2);
  EXPECT_EQ(XLevelCount(19, 500, 20), 0);
  EXPECT_EQ(XLevelCount(20, 20, 20), 1);

  const struct {
    std::int32_t levels, min_size, max_size;
    XLevelRange expected;
  } cases[] = {
      {6, 36, 59, {3, 5, 6}},  // a 60-row head crop
      {8, 36, 60, {3, 7, 8}},  // the 80-row canonical face: log 3 / log 1.2 = 6.03 rounds up to 7
      {9, 20, 20, {0, 0, 2}},
      {9, 42, 42, {4, 5, 7}},
      {9, 24, 24, {1, 1, 3}},  // 24 / 20 is exactly one step
      {9, 0, -5, {0, -2, 0}},  // nothing to search
      {1, 10, 400, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    const XLevelRange r = XSearchLevels(c.levels, c.min_size, c.max_size);
    EXPECT_EQ(r.min_level, c.expected.min_level) << c.min_size << ".." << c.max_size;
    EXPECT_EQ(r.max_level, c.expected.max_level) << c.min_size << ".." << c.max_size;
    EXPECT_EQ(r.built, c.expected.built) << c.min_size << ".." << c.max_size;
  }
}

TEST(XPyramid, LevelSizesAndTheBorrowedBase) {
  const std::vector<unsigned char> image(60 * 60, 7);
  XPyramid pyramid;
  pyramid.build(image.data(), 60, 60, 6);
  ASSERT_EQ(pyramid.levels(), 6);
  EXPECT_EQ(pyramid.level(0).pixels, image.data());
  const std::int32_t sides[] = {60, 50, 41, 34, 28, 23};
  for (std::int32_t j = 0; j < 6; ++j) {
    EXPECT_EQ(pyramid.level(j).width, sides[j]);
    EXPECT_EQ(pyramid.level(j).height, sides[j]);
    EXPECT_EQ(pyramid.level(j).pixels[sides[j] * sides[j] - 1], 7);
  }
}

// Rows first, then columns, each output k reading t = 1.2 k. In a row of
// alternating 0 and 7: k = 1 reads 0.8 * 7 = 5.6 -> 6 (rounded, not
// truncated), k = 2 reads 0.4 * 0 + ... see the table.
TEST(XPyramid, ReductionInterpolatesRowsThenColumns) {
  std::vector<unsigned char> image(24 * 24, 0);
  for (std::int32_t x = 0; x < 24; ++x) image[x] = x % 2 ? 7 : 0;  // top row only
  image[8 * 24 + 8] = 200;                                          // one bright pixel at (8, 8)
  XPyramid pyramid;
  pyramid.build(image.data(), 24, 24, 2);
  const XLevel& level = pyramid.level(1);
  ASSERT_EQ(level.width, 20);
  ASSERT_EQ(level.height, 20);
  // Row 0 reads only input row 0 (t = 0): t = 1.2 -> 0.8 * 7 = 5.6 -> 6;
  // 2.4 -> 0.4 * 7 = 2.8 -> 3; 3.6 -> 0.4 * 7 -> 3; 4.8 -> 0.8 * 7 -> 6; 6 -> 0.
  const unsigned char top[] = {0, 6, 3, 3, 6, 0, 6, 3, 3, 6};
  for (std::int32_t k = 0; k < 10; ++k) EXPECT_EQ(level.pixels[k], top[k]) << k;
  // The bright pixel: columns 6 (t = 7.2, weight 0.2) and 7 (t = 8.4, weight
  // 0.6) take 40 and 120; rows 6 and 7 then take 0.2 and 0.6 of those.
  std::int32_t lit = 0;
  for (std::int32_t y = 1; y < 20; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) lit += level.pixels[y * 20 + x] != 0 ? 1 : 0;
  }
  EXPECT_EQ(lit, 4);
  EXPECT_EQ(level.pixels[6 * 20 + 6], 8);
  EXPECT_EQ(level.pixels[6 * 20 + 7], 24);
  EXPECT_EQ(level.pixels[7 * 20 + 6], 24);
  EXPECT_EQ(level.pixels[7 * 20 + 7], 72);
}

// A detection at (0, 0) of level 1 covers buffer columns and rows 0 ..
// floor(20 * 1.2 + 0.5) - 1 = 23. A view pixel is covered when every buffer
// pixel from floor(x s + 0.5) to floor((x + 1) s + 0.5) is: x <= 22 at level
// 0 (23 is next to 24) and x <= 18 at level 1 (22 .. 23; 19 reaches 24).
TEST(XFoundArea, MarksAndLevelViews) {
  XFoundArea found;
  found.reset(60, 60);
  XByteImage view;
  found.level_view(1, 50, 50, view);
  for (std::int32_t k = 0; k < view.size(); ++k) ASSERT_EQ(view.pixels()[k], 0);

  found.mark({0, 0, 1});
  for (std::int32_t y = 0; y < 60; ++y) {
    for (std::int32_t x = 0; x < 60; ++x) {
      ASSERT_EQ(found.mask().row(y)[x], x < 24 && y < 24 ? 255 : 0) << x << "," << y;
    }
  }
  const struct {
    std::int32_t level, side, covered;
  } cases[] = {{0, 60, 23}, {1, 50, 19}, {2, 41, 16}};
  for (const auto& c : cases) {
    found.level_view(c.level, c.side, c.side, view);
    for (std::int32_t y = 0; y < c.side; ++y) {
      for (std::int32_t x = 0; x < c.side; ++x) {
        ASSERT_EQ(view.row(y)[x], x < c.covered && y < c.covered ? 255 : 0) << c.level << ": " << x << "," << y;
      }
    }
  }
}

// Marks are clipped to the buffer; view spans are clamped to its last pixel,
// so a covered corner stays covered at every level.
TEST(XFoundArea, ClipsAtTheBufferEdges) {
  XFoundArea found;
  found.reset(30, 25);
  found.mark({-10, 15, 0});  // columns -10 .. 9, rows 15 .. 34
  found.mark({15, 10, 1});   // columns 18 .. 41, rows 12 .. 35
  std::int32_t covered = 0;
  for (std::int32_t y = 0; y < 25; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) covered += found.mask().row(y)[x] == 255 ? 1 : 0;
  }
  EXPECT_EQ(covered, 10 * 10 + 12 * 13);
  XByteImage view;
  found.level_view(1, 25, 20, view);
  EXPECT_EQ(view.row(19)[24], 255);  // spans clamped to column 29 and row 24
  EXPECT_EQ(view.row(19)[0], 255);
  EXPECT_EQ(view.row(0)[0], 0);
}

}  // namespace
