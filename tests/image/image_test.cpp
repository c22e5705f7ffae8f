/*
 * Checks blurring and resampling of colour images against double-precision references and
 * hand-worked cases. For the blur, ReferenceKernel integrates the weights, ReferencePass runs
 * across the rows and then, on rounded values, down the columns, and ExpectMatchesReferenceBlur
 * compares the outcome. Values too close to a rounding step are marked unsure and left out, and
 * the doubt is carried from the first pass into the second. Resampling is compared with
 * ReferenceBilinear, and its effect on the image's other fields is checked too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "image/RK_Image.h"
#include "tests/image/image_fixtures.h"

namespace {

bool SamePixels(const RK_Image& a, const RK_Image& b) {
  // Equal bounds mean equal counts, so the flat loop below stays inside both blocks. The other
  // fields are not compared.
  if (a.first_row() != b.first_row() || a.last_row() != b.last_row() || a.first_col() != b.first_col() ||
      a.last_col() != b.last_col()) {
    return false;
  }
  for (std::uint32_t k = 0; k < a.count(); ++k) {
    if (a.block()[k] != b.block()[k]) return false;
  }
  return true;
}

void ExpectFreshFields(const RK_Image& image) {
  // These are the values of a newly constructed image: a resample that changes the size does not
  // carry the old fields over.
  EXPECT_EQ(image.spare_setting, 100);
  EXPECT_TRUE(image.comment == RK_Image().comment);
  EXPECT_EQ(image.background, nullptr);
}

// ---- GaussianBlur against a double-precision reference --------------------

// k[i] by composite Simpson's rule over [i - 0.5, i + 0.5].
std::vector<double> ReferenceKernel(double sigma, int half_width) {
  // Only offsets 0 to half_width are stored, because the Gaussian is symmetric; ReferencePass
  // looks up the weight by the absolute offset.
  std::vector<double> k(static_cast<std::size_t>(half_width) + 1);
  const int steps = 2000;
  for (int i = 0; i <= half_width; ++i) {
    const double a = i - 0.5, step = 1.0 / steps;
    double sum = 0;
    for (int s = 0; s <= steps; ++s) {
      const double t = a + s * step;
      // Simpson's weights run 1, 4, 2, 4, ..., 4, 1, which requires an even number of steps.
      const double weight = (s == 0 || s == steps) ? 1 : (s % 2 ? 4 : 2);
      sum += weight * std::exp(-t * t / (2 * sigma * sigma));
    }
    // The division scales the whole curve to area 1, so a kernel cut off at half_width sums to
    // less than 1 and darkens the image.
    k[static_cast<std::size_t>(i)] = sum * step / 3 / (sigma * 2.5066283);
  }
  return k;
}

// Both vectors hold three entries per pixel, ordered by row, column and channel. Opacity is left
// out because the blur does not filter it.
struct Pass {
  std::vector<double> value;  // before rounding
  std::vector<bool> unsure;   // near a rounding step here or in an input
};

// One 1-D pass over relative indices: `along_rows` blurs down the columns.
// A tap outside the image takes the centre pixel.
Pass ReferencePass(const std::vector<double>& in, const std::vector<bool>& in_unsure, int rows, int cols,
                   const std::vector<double>& k, int h, bool along_rows) {
  Pass out{std::vector<double>(in.size()), std::vector<bool>(in.size())};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      for (int ch = 0; ch < 3; ++ch) {
        double sum = 0;
        bool unsure = false;
        for (int t = -h; t <= h; ++t) {
          int rr = along_rows ? r + t : r, cc = along_rows ? c : c + t;
          // With h = 3 at column 1, the tap at t = -3 would be column -2, so it reads column 1
          // again. Its weight still counts, which differs from repeating the edge pixel.
          if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) rr = r, cc = c;
          const std::size_t at = (static_cast<std::size_t>(rr) * cols + cc) * 3 + ch;
          sum += k[static_cast<std::size_t>(std::abs(t))] * in[at];
          // If an input may have been rounded either way, every sum that uses it is in doubt as
          // well.
          unsure = unsure || in_unsure[at];
        }
        const std::size_t here = (static_cast<std::size_t>(r) * cols + c) * 3 + ch;
        out.value[here] = sum;
        out.unsure[here] = unsure || NearStep(sum, false);
      }
    }
  }
  return out;
}

// The blur stores whole channel values between its passes, so the reference has to round there too
// or the second pass would start from different numbers.
std::vector<double> Rounded(const std::vector<double>& v) {
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = std::floor(v[i] + 0.5);
  return out;
}

// Compares the blurred image with the reference wherever no rounding step is
// in doubt; returns how many channel values were compared.
int ExpectMatchesReferenceBlur(const RK_Image& before, const RK_Image& after, float sigma, int h) {
  const int rows = before.rows(), cols = before.cols();
  std::vector<double> pixels;
  for (std::int32_t r = before.first_row(); r <= before.last_row(); ++r)
    for (std::int32_t c = before.first_col(); c <= before.last_col(); ++c)
      for (int ch = 0; ch < 3; ++ch) pixels.push_back(before[r][c].c[ch]);
  const std::vector<double> k = ReferenceKernel(sigma, h);
  // The source pixels are exact, so the first pass starts with no entry marked unsure.
  const Pass across = ReferencePass(pixels, std::vector<bool>(pixels.size()), rows, cols, k, h, false);
  const Pass down = ReferencePass(Rounded(across.value), across.unsure, rows, cols, k, h, true);
  int compared = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const RK_Colour& got = after[after.first_row() + r][after.first_col() + c];
      // The blur makes each pixel opaque, whatever its opacity was.
      EXPECT_EQ(got.c[3], 255);
      for (int ch = 0; ch < 3; ++ch) {
        const std::size_t at = (static_cast<std::size_t>(r) * cols + c) * 3 + ch;
        if (down.unsure[at]) continue;
        ++compared;
        EXPECT_EQ(got.c[ch], std::floor(down.value[at] + 0.5)) << r << "," << c << " channel " << ch;
      }
    }
  }
  return compared;
}

TEST(GaussianBlur, AgreesWithADoublePrecisionReference) {
  // Half-widths reaching past the image exercise the centre-pixel rule; the
  // kernel is not renormalised, so wide, narrow-tailed cases darken.
  const struct {
    std::int32_t first_row, rows, first_col, cols;
    float sigma;
    int h;
  } cases[] = {{0, 6, 0, 5, 1.5f, 3},    {0, 1, 0, 9, 0.8f, 2}, {0, 20, 0, 30, 0.25f, 1},
               {-3, 12, 4, 7, 2.0f, 5},  {0, 4, 0, 4, 1.0f, 0}, {0, 3, 0, 2, 0.6f, 6}};
  std::uint32_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " sigma " << c.sigma << " h " << c.h);
    const RK_Image before = RandomImage(c.first_row, c.first_row + c.rows - 1, c.first_col, c.first_col + c.cols - 1, seed++);
    RK_Image after(before);
    after.GaussianBlur(c.sigma, c.h);
    const int compared = ExpectMatchesReferenceBlur(before, after, c.sigma, c.h);
    // For the 6 x 5 case this asks for 72 of the 90 channel values, so skipping unsure ones cannot
    // empty the test.
    EXPECT_GE(compared, c.rows * c.cols * 3 * 8 / 10);
  }
}

TEST(GaussianBlur, ConstantImageKeepsItsUnrenormalisedMass) {
  // Every tap reads the same value, so each pass multiplies by the kernel's
  // sum, erf((h + 0.5) / (sigma * sqrt 2)), and rounds.
  RK_Image image(5, 4);
  for (std::uint32_t k = 0; k < image.count(); ++k) image.block()[k] = RK_Colour(200, 100, 0, 3);
  image.GaussianBlur(2.0f, 1);
  const double mass = std::erf(1.5 / (2.0 * std::sqrt(2.0)));
  // Rounding happens after each pass, not once at the end. The mass here is about 0.547, so 200
  // becomes 109 and then 60, and 100 becomes 55 and then 30.
  const auto twice = [&](double v) { return std::floor(std::floor(v * mass + 0.5) * mass + 0.5); };
  for (std::uint32_t k = 0; k < image.count(); ++k) {
    EXPECT_EQ(image.block()[k], RK_Colour(static_cast<std::uint8_t>(twice(200)), static_cast<std::uint8_t>(twice(100)), 0, 255));
  }
}

TEST(GaussianBlur, InvalidParametersChangeNothing) {
  const RK_Image before = RandomImage(0, 4, 0, 4, 50);
  // NaN is not caught by a test for sigma <= 0, since that comparison is false. A half-width of 0
  // is valid, so -1 is the first value to refuse.
  for (const auto& p : {std::pair<float, int>{0.0f, 1}, {-1.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {1.0f, -1}}) {
    RK_Image image(before);
    image.GaussianBlur(p.first, p.second);
    // Opacity is compared as well, so even a pass that changed no colour but set opacity to 255
    // would show.
    EXPECT_TRUE(SamePixels(image, before)) << p.first << " " << p.second;
  }
}

// ---- Resample ---------------------------------------------------------------

TEST(Resample, SameSizeChangesNothingNotEvenTheFields) {
  RK_Image image = RandomImage(3, 12, -2, 5, 60);
  const RK_Colour red(0, 0, 255, 255);
  image.spare_setting = 7;
  image.comment = "kept";
  image.background = &red;
  const RK_Image before(image);
  const RK_Colour* block = image.block();
  // Rows 3..12 and columns -2..5 are already 10 x 8. Asking for smoothing must not blur the image
  // when no resizing is needed.
  image.Resample(10, 8, true);
  EXPECT_EQ(image.block(), block);
  EXPECT_TRUE(SamePixels(image, before));
  EXPECT_EQ(image.spare_setting, 7);
  EXPECT_TRUE(image.comment == "kept");
  EXPECT_EQ(image.background, &red);
}

TEST(Resample, HalvingWithSmoothingBlursThenSamplesBetweenFourPixels) {
  const RK_Colour red(0, 0, 255, 255);
  RK_Image image = RandomImage(0, 99, 0, 99, 61);
  image.spare_setting = 7;
  image.comment = "replaced";
  image.background = &red;
  // s = 2: sigma 0.25, half-width 1; target (i, j) lies at (2j + 1, 2i + 1),
  // the corner of four blurred pixels, weighted a quarter each.
  RK_Image blurred(image);
  blurred.GaussianBlur(0.25f, 1);
  RK_Image unsmoothed(image);
  unsmoothed.Resample(50, 50, false);
  image.Resample(50, 50, true);
  ASSERT_EQ(image.rows(), 50);
  ASSERT_EQ(image.cols(), 50);
  ExpectFreshFields(image);
  bool smoothing_showed = false;
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      for (int ch = 0; ch < 4; ++ch) {
        const int sum = blurred[2 * i][2 * j].c[ch] + blurred[2 * i][2 * j + 1].c[ch] + blurred[2 * i + 1][2 * j].c[ch] +
                        blurred[2 * i + 1][2 * j + 1].c[ch];
        // A mean ending in .5 rounds up; single-precision positions may
        // land a hair either side of the corner, so such ties go either way.
        const int got = image[i][j].c[ch];
        // A sum of 10 is a mean of 2.5 and may give 2 or 3. A sum of 11 is 2.75 and has to give
        // (11 + 2) / 4 = 3.
        if (sum % 4 == 2) {
          ASSERT_TRUE(got == sum / 4 || got == sum / 4 + 1) << i << "," << j << " channel " << ch;
        } else {
          ASSERT_EQ(got, (sum + 2) / 4) << i << "," << j << " channel " << ch;
        }
      }
      smoothing_showed = smoothing_showed || image[i][j] != unsmoothed[i][j];
    }
  }
  // At least one pixel has to differ from the unsmoothed result, or the flag would have had no
  // effect.
  EXPECT_TRUE(smoothing_showed);
}

TEST(Resample, AgreesWithADoublePrecisionReferenceAndSmoothsOnlyWhenShrinking) {
  const struct {
    std::int32_t rows, cols, new_rows, new_cols;
  } cases[] = {{13, 17, 30, 40}, {40, 30, 17, 13}, {6, 9, 11, 4}, {1, 5, 3, 12}};
  std::uint32_t seed = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " to " << c.new_rows << "x" << c.new_cols);
    const RK_Image before = RandomImage(0, c.rows - 1, 0, c.cols - 1, seed++);
    RK_Image image(before);
    image.Resample(c.new_rows, c.new_cols, false);
    ASSERT_EQ(image.rows(), c.new_rows);
    ASSERT_EQ(image.cols(), c.new_cols);
    int compared = 0;
    for (int i = 0; i < c.new_rows; ++i) {
      for (int j = 0; j < c.new_cols; ++j) {
        const double x = c.cols * ((j + 0.5) / c.new_cols);
        const double y = c.rows * ((i + 0.5) / c.new_rows);
        for (int ch = 0; ch < 4; ++ch) {
          double v = 0;
          ASSERT_TRUE(ReferenceBilinear(before, x, y, ch, v));
          if (NearStep(v, false)) continue;
          ++compared;
          EXPECT_EQ(image[i][j].c[ch], std::floor(v + 0.5)) << i << "," << j << " channel " << ch;
        }
      }
    }
    EXPECT_GE(compared, c.new_rows * c.new_cols * 4 * 9 / 10);
    // When neither side shrinks, asking for smoothing must give the same pixels. The 6 x 9 to 11 x
    // 4 case shrinks in one direction and is not tested here.
    if (c.new_rows >= c.rows && c.new_cols >= c.cols) {
      RK_Image smoothed(before);
      smoothed.Resample(c.new_rows, c.new_cols, true);
      EXPECT_TRUE(SamePixels(smoothed, image));
    }
  }
}

TEST(Resample, PositionsOutsideTakeTheBackgroundOrMidGrey) {
  // Columns 2..5: target column 0 samples x = 0.25, outside the image.
  const RK_Image source = RandomImage(0, 3, 2, 5, 80);
  const RK_Colour red(0, 0, 255, 255);
  // The cast gives both list elements the same pointer type, which the braced list needs to deduce
  // its own.
  for (const RK_Colour* background : {&red, static_cast<const RK_Colour*>(nullptr)}) {
    RK_Image image(source);
    image.background = background;
    // Sample positions start from 0 and are not shifted by the image's first column. Target column
    // 0 has x = 4 * 0.5 / 8 = 0.25, which is 1.75 before column 2 and past the 1.5 margin; x =
    // 0.75 is 1.25 before it and still inside.
    image.Resample(4, 8, false);
    const RK_Colour expected = background ? red : RK_Colour(128, 128, 128, 255);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(image[i][0], expected) << i;
      EXPECT_EQ(image[i][1], source[i][2]) << i;  // x = 0.75 takes the first column
    }
    // The background fills the outside positions during the resample, yet the pointer is null
    // afterwards.
    ExpectFreshFields(image);
  }
}

TEST(Resample, NonPositiveCountsGiveAnEmptyImage) {
  for (const auto& size : {std::pair<int, int>{0, 5}, {5, 0}, {-1, -1}}) {
    RK_Image image = RandomImage(0, 3, 0, 3, 90);
    image.Resample(size.first, size.second, true);
    EXPECT_TRUE(image.empty()) << size.first << "x" << size.second;
  }
}

}  // namespace
