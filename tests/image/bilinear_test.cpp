/*
 * Pins down bilinear sampling of grey and colour arrays, above all at and beyond the edges. A
 * sampler is bound to an array and may be given an outside value; Sample returns an interpolated
 * pixel or that outside value. Locate leaves the index pairs and weights in the sampler's fields,
 * so they are read straight after the call. Hand-computed tables cover edges and rounding, and a
 * sweep of positions compares Sample with ReferenceBilinear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "image/RK_Bilinear.h"
#include "tests/image/image_fixtures.h"

namespace {

// The two colours differ in all four channels, so neither can pass for the other.
const RK_Colour kPixel(10, 200, 33, 77);
const RK_Colour kOutside(1, 2, 3, 4);

TEST(Bilinear, OneByOneImageGivesItsPixelWithinTheMargin) {
  RK_Image image(1, 1);
  image[0][0] = kPixel;
  RK_Bilinear<RK_Colour> sampler(image, kOutside);
  // Inside exactly when -1.5 < position < 1.5 along each axis.
  const struct {
    float pos;
    bool inside;
  } cases[] = {{0.0f, true},   {0.5f, true},  {0.99f, true}, {-1.4f, true}, {1.4f, true},
               {-1.6f, false}, {1.6f, false}, {-1.5f, false}, {1.5f, false}};
  // Crossing the table with itself tries 81 positions. One axis outside is enough to give
  // kOutside, even when the other is on the pixel.
  for (const auto& cx : cases) {
    for (const auto& cy : cases) {
      SCOPED_TRACE(testing::Message() << "x " << cx.pos << " y " << cy.pos);
      EXPECT_EQ(sampler.Sample(cx.pos, cy.pos), cx.inside && cy.inside ? kPixel : kOutside);
    }
  }
}

TEST(Bilinear, LocateUsesTheFirstAndLastPairsAtTheEdges) {
  RK_Array2D<unsigned char> grey;
  grey.resize(-1, 1, 2, 5);  // 3 rows, 4 columns
  RK_Bilinear<unsigned char> sampler(grey);
  // In the notes below u is x - first_col + 0.5, so the centre of the first column has u = 1. For
  // x = 3.25, u = 3.25 - 2 + 0.5 = 1.75: the whole part 1 picks the pair 2, 3 and the fraction
  // 0.75 is the weight of column 3.
  const struct {
    float x;
    bool inside;
    std::int32_t c0, c1;
    float wx;
  } cases[] = {
      {0.6f, true, 2, 3, 0.0f},    // u = -0.9 truncates to 0: first column
      {0.4f, false, 0, 0, 0.0f},   // u = -1.1
      {2.5f, true, 2, 3, 0.0f},    // centre of the first column
      {3.25f, true, 2, 3, 0.75f},  // between the first two centres
      {4.0f, true, 3, 4, 0.5f},    // halfway between the centres of columns 3 and 4
      {5.5f, true, 4, 5, 1.0f},  // centre of the last column: f = N
      {6.4f, true, 4, 5, 1.0f},
      {6.5f, false, 0, 0, 0.0f},  // u = 5 > N
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    ASSERT_EQ(sampler.Locate(c.x, 0.5f), c.inside);
    if (!c.inside) continue;
    EXPECT_EQ(sampler.c0, c.c0);
    EXPECT_EQ(sampler.c1, c.c1);
    EXPECT_FLOAT_EQ(sampler.wx, c.wx);
    EXPECT_EQ(sampler.r0, 0);  // y = 0.5: u = 2, f = 2 of 3 rows
    EXPECT_EQ(sampler.r1, 1);
    EXPECT_FLOAT_EQ(sampler.wy, 0.0f);
  }
  // Rows -1..1 are inside for -2.5 < y < 2.5. At y = 2.4, u = 3.9 is held to the last centre, so
  // the last pair is used with its whole weight on row 1.
  EXPECT_FALSE(sampler.Locate(3.0f, -2.6f));
  EXPECT_TRUE(sampler.Locate(3.0f, 2.4f));
  EXPECT_EQ(sampler.r0, 0);
  EXPECT_EQ(sampler.r1, 1);
  EXPECT_FLOAT_EQ(sampler.wy, 1.0f);
}

TEST(Bilinear, PixelCentresGiveThePixel) {
  RK_Array2D<unsigned char> grey;
  grey.resize(-3, 3, 2, 6);
  FillRandom(grey, 11);
  const RK_Image colour = RandomImage(4, 8, -5, 1, 12);
  RK_Bilinear<unsigned char> grey_sampler(grey);
  RK_Bilinear<RK_Colour> colour_sampler(colour);
  for (std::int32_t r = grey.first_row(); r <= grey.last_row(); ++r) {
    for (std::int32_t c = grey.first_col(); c <= grey.last_col(); ++c) {
      // At a centre all the weight falls on one pixel, so neither truncation nor rounding may
      // alter it.
      EXPECT_EQ(grey_sampler.Sample(c + 0.5f, r + 0.5f), grey[r][c]) << r << "," << c;
    }
  }
  for (std::int32_t r = colour.first_row(); r <= colour.last_row(); ++r) {
    for (std::int32_t c = colour.first_col(); c <= colour.last_col(); ++c) {
      EXPECT_EQ(colour_sampler.Sample(c + 0.5f, r + 0.5f), colour[r][c]) << r << "," << c;
    }
  }
}

TEST(Bilinear, ColourRoundsHalfAwayFromZeroAndGreyTruncates) {
  RK_Image colour(1, 2);
  RK_Array2D<unsigned char> grey(1, 2);
  colour[0][0] = RK_Colour(10, 10, 10, 10);
  colour[0][1] = RK_Colour(13, 13, 13, 13);
  grey[0][0] = 10;
  grey[0][1] = 13;
  RK_Bilinear<RK_Colour> colour_sampler(colour);
  RK_Bilinear<unsigned char> grey_sampler(grey);
  // The centres lie at 0.5 and 1.5, so the value is 10 + 3 * (x - 0.5). At x = 1 that is 11.5,
  // giving 12 for colour and 11 for grey.
  const struct {
    float x;
    std::uint8_t colour, grey;
  } cases[] = {{1.0f, 12, 11}, {0.75f, 11, 10}, {1.25f, 12, 12}, {1.125f, 12, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x);
    EXPECT_EQ(colour_sampler.Sample(c.x, 0.5f), RK_Colour(c.colour, c.colour, c.colour, c.colour));
    EXPECT_EQ(grey_sampler.Sample(c.x, 0.5f), c.grey);
  }
}

// Positions on a 1/64 grid make every weight and product exact in single and
// double precision, so the sampler must agree with the reference exactly,
// including which positions are outside. One-row and one-column arrays check
// that nothing past an edge is read (the sanitizer build reports any read).
template <class T>
void ExpectAgreesWithReference(const RK_Array2D<T>& a, const T& outside) {
  RK_Bilinear<T> sampler(a, outside);
  const int channels = RK_PixelTraits<T>::kChannels;
  // The sweep runs from two pixels before the first edge to about two past the last, so it crosses
  // both limits: 1.5 before and 0.5 after.
  for (int kx = 0; kx <= (a.cols() + 4) * 64; kx += 5) {
    for (int ky = 0; ky <= (a.rows() + 4) * 64; ky += 7) {
      const double x = a.first_col() - 2 + kx / 64.0;
      const double y = a.first_row() - 2 + ky / 64.0;
      const T got = sampler.Sample(static_cast<float>(x), static_cast<float>(y));
      for (int ch = 0; ch < channels; ++ch) {
        double v = 0;
        if (!ReferenceBilinear(a, x, y, ch, v)) {
          ASSERT_EQ(got, outside) << x << "," << y;
          continue;
        }
        // Channel values are not negative, so floor(v + 0.5) is rounding half away from zero.
        const double expected = channels == 1 ? std::floor(v) : std::floor(v + 0.5);
        ASSERT_EQ(Channel(got, ch), expected) << x << "," << y << " channel " << ch;
      }
    }
  }
}

TEST(Bilinear, AgreesWithADoublePrecisionReference) {
  const struct {
    std::int32_t first_row, last_row, first_col, last_col;
  } shapes[] = {{0, 0, 0, 0}, {0, 0, 3, 9}, {-2, 3, 0, 0}, {-4, 4, 7, 19}};
  std::uint32_t seed = 1;
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << "rows " << s.first_row << ".." << s.last_row << " cols " << s.first_col << ".."
                                    << s.last_col);
    RK_Array2D<unsigned char> grey;
    grey.resize(s.first_row, s.last_row, s.first_col, s.last_col);
    FillRandom(grey, seed++);
    ExpectAgreesWithReference<unsigned char>(grey, 7);
    const RK_Image colour = RandomImage(s.first_row, s.last_row, s.first_col, s.last_col, seed++);
    ExpectAgreesWithReference<RK_Colour>(colour, kOutside);
  }
}

TEST(Bilinear, EmptyArraysUnboundSamplersAndNonNumbersAreOutside) {
  RK_Array2D<unsigned char> empty;
  RK_Array2D<unsigned char> no_cols;
  no_cols.resize(0, 4, 0, -1);
  RK_Array2D<unsigned char> grey(3, 3);
  FillRandom(grey, 5);
  RK_Bilinear<unsigned char> unbound;
  RK_Bilinear<unsigned char> on_empty(empty, 9);
  RK_Bilinear<unsigned char> on_no_cols(no_cols, 9);
  RK_Bilinear<unsigned char> on_grey(grey, 9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(unbound.Sample(0.0f, 0.0f), 0);
  EXPECT_EQ(on_empty.Sample(0.0f, 0.0f), 9);
  EXPECT_EQ(on_no_cols.Sample(0.0f, 1.0f), 9);
  // NaN compares false with everything, so a position must prove that it is inside; asking whether
  // it is outside would let NaN through. 1e30 does not fit an int32, so the range check has to
  // come before any conversion to an index.
  for (float bad : {nan, inf, -inf, 1e30f, -1e30f}) {
    EXPECT_EQ(on_grey.Sample(bad, 1.0f), 9) << bad;
    EXPECT_EQ(on_grey.Sample(1.0f, bad), 9) << bad;
  }
}

TEST(Bilinear, DefaultOutsideIsBlackForGreyAndMidGreyForColour) {
  RK_Array2D<unsigned char> grey(2, 2);
  RK_Image colour(2, 2);
  EXPECT_EQ(RK_Bilinear<unsigned char>(grey).Sample(-5.0f, 0.0f), 0);
  EXPECT_EQ(RK_Bilinear<RK_Colour>(colour).Sample(-5.0f, 0.0f), RK_Colour(128, 128, 128, 255));
}

}  // namespace
