/*
 * Checks the conversion of colour images to grey and the in-place resizing of grey arrays. ToGrey
 * gives its output array the bounds of the image, whatever shape it had before. ResampleGrey
 * leaves an array that already has the wanted size alone and otherwise replaces it with one
 * indexed from 0, so the tests copy the source first and compute their expected values from the
 * copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "image/grey_image.h"
#include "tests/image/image_fixtures.h"

namespace {

TEST(ToGrey, AveragesTheColourChannelsTruncatingAndIgnoresOpacity) {
  // The three colour channels are summed and divided by 3 with the remainder dropped: 10 + 20 + 31
  // = 61 gives 20, and 0 + 128 + 255 = 383 gives 127.
  const struct {
    RK_Colour colour;
    unsigned char grey;
  } cases[] = {
      {RK_Colour(10, 20, 31, 0), 20},   {RK_Colour(255, 255, 255, 0), 255}, {RK_Colour(0, 0, 2, 255), 0},
      {RK_Colour(255, 255, 254, 9), 254}, {RK_Colour(1, 1, 1, 200), 1},     {RK_Colour(0, 128, 255, 255), 127},
  };
  RK_Image image;
  image.resize(-1, -1, 3, 8);  // one row, six columns, bounds not from 0
  for (int i = 0; i < 6; ++i) image[-1][3 + i] = cases[i].colour;
  RK_Array2D<unsigned char> grey(5, 5);
  ToGrey(image, grey);
  ASSERT_EQ(grey.first_row(), -1);
  ASSERT_EQ(grey.last_row(), -1);
  ASSERT_EQ(grey.first_col(), 3);
  ASSERT_EQ(grey.last_col(), 8);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(grey[-1][3 + i], cases[i].grey) << "case " << i;
}

TEST(ToGrey, EmptyImageGivesEmptyGrey) {
  RK_Array2D<unsigned char> grey(4, 4);
  ToGrey(RK_Image(), grey);
  EXPECT_TRUE(grey.empty());
  EXPECT_EQ(grey.rows(), 0);
}

TEST(ResampleGrey, SameSizeChangesNothing) {
  RK_Array2D<unsigned char> grey;
  grey.resize(2, 6, -1, 3);
  FillRandom(grey, 3);
  const RK_Array2D<unsigned char> before(grey);
  const unsigned char* block = grey.block();
  // Rows 2..6 and columns -1..3 are already 5 x 5, so the block must stay where it is and the
  // bounds must not move to 0.
  ResampleGrey(grey, 5, 5);
  EXPECT_EQ(grey.block(), block);
  EXPECT_EQ(grey.first_row(), 2);
  EXPECT_EQ(grey.first_col(), -1);
  for (std::int32_t k = 0; k < 25; ++k) EXPECT_EQ(grey.block()[k], before.block()[k]);
}

TEST(ResampleGrey, HalvingTakesTheTruncatedMeanOfEachBlock) {
  RK_Array2D<unsigned char> grey(6, 8);
  FillRandom(grey, 4);
  const RK_Array2D<unsigned char> before(grey);
  ResampleGrey(grey, 3, 4);
  ASSERT_EQ(grey.rows(), 3);
  ASSERT_EQ(grey.cols(), 4);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Target (i, j) samples x = 2j + 1, y = 2i + 1, the corner shared by four pixels, so each
      // weighs a quarter. Target (1, 2) reads rows 2 and 3, columns 4 and 5.
      const int sum = before[2 * i][2 * j] + before[2 * i][2 * j + 1] + before[2 * i + 1][2 * j] + before[2 * i + 1][2 * j + 1];
      EXPECT_EQ(grey[i][j], sum / 4) << i << "," << j;
    }
  }
}

TEST(ResampleGrey, AgreesWithADoublePrecisionReferenceGrowingAndShrinking) {
  const struct {
    std::int32_t rows, cols, new_rows, new_cols;
  } cases[] = {{37, 23, 50, 11}, {5, 3, 12, 7}, {2, 2, 7, 5}, {1, 9, 4, 2}, {120, 90, 41, 67}};
  std::uint32_t seed = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " to " << c.new_rows << "x" << c.new_cols);
    RK_Array2D<unsigned char> grey(c.rows, c.cols);
    FillRandom(grey, seed++);
    const RK_Array2D<unsigned char> before(grey);
    ResampleGrey(grey, c.new_rows, c.new_cols);
    ASSERT_EQ(grey.rows(), c.new_rows);
    ASSERT_EQ(grey.cols(), c.new_cols);
    ASSERT_EQ(grey.first_row(), 0);
    ASSERT_EQ(grey.first_col(), 0);
    int compared = 0;
    for (int i = 0; i < c.new_rows; ++i) {
      for (int j = 0; j < c.new_cols; ++j) {
        double v = 0;
        const double x = (j + 0.5) * c.cols / c.new_cols;
        const double y = (i + 0.5) * c.rows / c.new_rows;
        ASSERT_TRUE(ReferenceBilinear(before, x, y, 0, v));
        // Truncation jumps at whole numbers, where a tiny single-precision error changes the
        // result by 1.
        if (NearStep(v, true)) continue;
        ++compared;
        EXPECT_EQ(grey[i][j], std::floor(v)) << i << "," << j;
      }
    }
    // Guards against a run in which so many values are skipped that the comparison proves little.
    EXPECT_GE(compared, c.new_rows * c.new_cols / 2);
  }
}

TEST(ResampleGrey, NonPositiveCountsGiveAnEmptyImage) {
  for (const auto& size : {std::pair<int, int>{0, 5}, {5, 0}, {-3, 4}}) {
    RK_Array2D<unsigned char> grey(4, 4);
    ResampleGrey(grey, size.first, size.second);
    EXPECT_TRUE(grey.empty()) << size.first << "x" << size.second;
  }
}

}  // namespace
