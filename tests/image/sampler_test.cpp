#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "image/RK_Bilinear.h"
#include "image/RK_Sampler2D.h"
#include "tests/image/image_fixtures.h"

namespace {

RK_Vector Landmarks(const std::vector<float>& xy) {
  RK_Vector v(static_cast<std::int32_t>(xy.size()));
  for (std::size_t k = 0; k < xy.size(); ++k) v[static_cast<std::int32_t>(k)] = xy[k];
  return v;
}

void AddSample(RK_Sampler2D& s, const RK_Barys& b) {
  RK_Array<RK_Barys> grown(0, s.sample_count());
  for (std::int32_t j = 0; j < s.sample_count(); ++j) grown[j] = s.samples[j];
  grown[s.sample_count()] = b;
  s.samples = grown;
}

// A row of pixels and a sampler whose sample j sits on pixel j's centre
// (landmark j, weight 1), with the given neighbour lists for the first
// samples (empty ones for the rest), or none at all.
struct OnePixelEach {
  RK_Array2D<unsigned char> image;
  RK_Vector landmarks;
  RK_Sampler2D sampler;

  OnePixelEach(const std::vector<unsigned char>& pixels, const std::vector<std::vector<int>>& lists)
      : image(1, static_cast<std::int32_t>(pixels.size())) {
    std::vector<float> xy;
    for (std::size_t j = 0; j < pixels.size(); ++j) {
      image[0][static_cast<std::int32_t>(j)] = pixels[j];
      xy.insert(xy.end(), {static_cast<float>(j) + 0.5f, 0.5f});
      const auto i = static_cast<std::int32_t>(j);
      AddSample(sampler, RK_Barys(1, 0, 0, RK_TRIANGLE(i, 0, 0)));
    }
    landmarks = Landmarks(xy);
    if (!lists.empty()) sampler.neighbours.resize(0, static_cast<std::int32_t>(pixels.size()) - 1);
    for (std::size_t j = 0; j < lists.size(); ++j) {
      RK_Array<int>& list = sampler.neighbours[static_cast<std::int32_t>(j)];
      list.resize(0, static_cast<std::int32_t>(lists[j].size()) - 1);
      for (std::size_t k = 0; k < lists[j].size(); ++k) list[static_cast<std::int32_t>(k)] = lists[j][k];
    }
  }

  RK_Vector Codes() {
    RK_Bilinear<unsigned char> grey(image);
    RK_Vector codes;
    sampler.SampleCodes(grey, landmarks, codes);
    return codes;
  }
};

TEST(Sampler2D, ValuesAtSinglePointsOfThePicture) {
  RK_Array2D<unsigned char> image(4, 5);
  FillRandom(image, 11);
  // Landmarks: 0 at the centre of pixel (2, 3), 1 left of the picture's
  // interpolation margin, 2 just inside it, 3 above the top row's margin.
  const RK_Vector landmarks = Landmarks({3.5f, 2.5f, -2.0f, 1.0f, -1.4f, 1.5f, 1.0f, 5.6f});
  const struct {
    const char* what;
    RK_Barys sample;
    float expected;
  } cases[] = {
      {"weight 1 on a pixel centre", RK_Barys(1, 0, 0, RK_TRIANGLE(0, 1, 2)), static_cast<float>(image[2][3])},
      {"the same landmark as second corner", RK_Barys(0, 1, 0, RK_TRIANGLE(2, 0, 3)), static_cast<float>(image[2][3])},
      {"x = -2 is outside", RK_Barys(1, 0, 0, RK_TRIANGLE(1, 0, 0)), 0.0f},
      {"x = -1.4 takes the first column", RK_Barys(1, 0, 0, RK_TRIANGLE(2, 0, 0)), static_cast<float>(image[1][0])},
      {"y beyond the top margin is outside", RK_Barys(1, 0, 0, RK_TRIANGLE(3, 0, 0)), 0.0f},
      {"a landmark beyond the vector gives 0", RK_Barys(1, 0, 0, RK_TRIANGLE(0, 4, 0)), 0.0f},
      {"a negative landmark gives 0", RK_Barys(1, 0, 0, RK_TRIANGLE(0, 0, -1)), 0.0f},
  };
  RK_Bilinear<unsigned char> grey(image, 77);  // the sampler's outside value is 0 whatever the grey sampler's
  for (const auto& c : cases) {
    RK_Sampler2D sampler;
    AddSample(sampler, c.sample);
    RK_Vector values(3);
    sampler.SampleValues(grey, landmarks, values);
    ASSERT_EQ(values.length(), 1) << c.what;
    EXPECT_EQ(values[0], c.expected) << c.what;
  }
}

// Random triangles and weights over random landmarks reaching past every
// edge, against textbook bilinear interpolation in double precision.
TEST(Sampler2D, ValuesMatchADoublePrecisionReference) {
  RK_Array2D<unsigned char> image;
  image.resize(-2, 17, 3, 28);
  FillRandom(image, 5);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> x_range(0.0f, 30.0f), y_range(-5.0f, 20.0f), weight(-0.3f, 1.0f);
  std::vector<float> xy;
  for (int k = 0; k < 68; ++k) xy.insert(xy.end(), {x_range(rng), y_range(rng)});
  const RK_Vector landmarks = Landmarks(xy);
  RK_Sampler2D sampler;
  std::uniform_int_distribution<std::int32_t> landmark(0, 67);
  sampler.samples.resize(0, 1999);
  for (std::int32_t j = 0; j < 2000; ++j) {
    sampler.samples[j] =
        RK_Barys(weight(rng), weight(rng), weight(rng), RK_TRIANGLE(landmark(rng), landmark(rng), landmark(rng)));
  }
  RK_Bilinear<unsigned char> grey(image);
  RK_Vector values;
  sampler.SampleValues(grey, landmarks, values);
  ASSERT_EQ(values.length(), 2000);
  int inside = 0, compared = 0;
  for (std::int32_t j = 0; j < 2000; ++j) {
    const RK_Barys& s = sampler.samples[j];
    double x = 0, y = 0, expected = 0;
    for (int k = 0; k < 3; ++k) {
      x += static_cast<double>(s.weight[k]) * landmarks[2 * s.triangle.index[k]];
      y += static_cast<double>(s.weight[k]) * landmarks[2 * s.triangle.index[k] + 1];
    }
    const bool in = ReferenceBilinear(image, x, y, 0, expected);
    inside += in;
    if ((in && NearStep(expected, true)) || NearStep(x - image.first_col(), false) ||
        NearStep(y - image.first_row(), false)) {
      continue;  // on a truncation step or the picture's edge: single and double precision may differ
    }
    ++compared;
    EXPECT_EQ(values[j], in ? std::trunc(expected) : 0.0) << "sample " << j << " at " << x << ", " << y;
  }
  EXPECT_GT(inside, 500);
  EXPECT_LT(inside, 1900);
  EXPECT_GT(compared, 1800);
}

// On a ramp p(r, c) = 2c + 3r + 5 bilinear interpolation is exact between
// pixel centres: the value at (x, y) is 2(x - 0.5) + 3(y - 0.5) + 5.
TEST(Sampler2D, ValuesOnARampAreTheRampTruncated) {
  RK_Array2D<unsigned char> image(40, 30);
  for (std::int32_t r = 0; r < 40; ++r) {
    for (std::int32_t c = 0; c < 30; ++c) image[r][c] = static_cast<unsigned char>(2 * c + 3 * r + 5);
  }
  const RK_Vector landmarks = Landmarks({2.0f, 3.0f, 27.25f, 6.5f, 11.0f, 38.75f});
  RK_Sampler2D sampler;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  sampler.samples.resize(0, 499);
  for (std::int32_t j = 0; j < 500; ++j) {
    const float a = unit(rng), b = unit(rng) * (1 - a);
    sampler.samples[j] = RK_Barys(a, b, 1 - a - b, RK_TRIANGLE(0, 1, 2));
  }
  RK_Bilinear<unsigned char> grey(image);
  RK_Vector values;
  sampler.SampleValues(grey, landmarks, values);
  int compared = 0;
  for (std::int32_t j = 0; j < 500; ++j) {
    const RK_Barys& s = sampler.samples[j];
    double x = 0, y = 0;
    for (int k = 0; k < 3; ++k) {
      x += static_cast<double>(s.weight[k]) * landmarks[2 * s.triangle.index[k]];
      y += static_cast<double>(s.weight[k]) * landmarks[2 * s.triangle.index[k] + 1];
    }
    const double ramp = 2 * (x - 0.5) + 3 * (y - 0.5) + 5;
    if (NearStep(ramp, true, 1e-3)) continue;
    ++compared;
    EXPECT_EQ(values[j], std::trunc(ramp)) << j;
  }
  EXPECT_GT(compared, 480);
}

TEST(Sampler2D, SamplePointIsTheBarycentricPointOfItsLandmarks) {
  const RK_Vector landmarks = Landmarks({2.0f, 3.0f, 27.25f, 6.5f, 11.0f, 38.75f});
  RK_Sampler2D sampler;
  AddSample(sampler, RK_Barys(0.2f, 0.5f, 0.3f, RK_TRIANGLE(0, 1, 2)));
  AddSample(sampler, RK_Barys(1.0f, 0.0f, 0.0f, RK_TRIANGLE(2, 0, 1)));
  AddSample(sampler, RK_Barys(0.5f, 0.5f, 0.0f, RK_TRIANGLE(0, 3, 1)));  // landmark 3 is missing
  RK_Vector2D p;
  ASSERT_TRUE(sampler.SamplePoint(0, landmarks, p));
  EXPECT_NEAR(p.x, 0.2 * 2.0 + 0.5 * 27.25 + 0.3 * 11.0, 1e-4);
  EXPECT_NEAR(p.y, 0.2 * 3.0 + 0.5 * 6.5 + 0.3 * 38.75, 1e-4);
  ASSERT_TRUE(sampler.SamplePoint(1, landmarks, p));
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_EQ(p.y, 38.75f);
  EXPECT_FALSE(sampler.SamplePoint(2, landmarks, p));
}

TEST(Sampler2D, OutputIsResizedOnlyWhenItsLengthDiffers) {
  OnePixelEach f({10, 20, 30}, {});
  RK_Bilinear<unsigned char> grey(f.image);
  RK_Vector values(3);
  const float* block = values.block();
  f.sampler.SampleValues(grey, f.landmarks, values);
  EXPECT_EQ(values.block(), block);
  EXPECT_EQ(values[2], 30.0f);
}

TEST(Sampler2D, ComparisonCodes) {
  const struct {
    const char* what;
    std::vector<unsigned char> pixels;
    std::vector<std::vector<int>> lists;
    float code0;
  } cases[] = {
      {"nine smaller neighbours: the ninth adds nothing", {200, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 255},
      {"only the ninth smaller", {200, 250, 250, 250, 250, 250, 250, 250, 250, 9}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, 0},
      {"-1 keeps bit 0 clear and moves on", {50, 10, 10}, {{-1, 1, 2}}, 6},
      {"(-1, 1, 2) with only the last smaller", {50, 90, 10}, {{-1, 1, 2}}, 4},
      {"any negative entry skips", {50, 10, 10}, {{-7, INT32_MIN, 2}}, 4},
      {"equal is not greater", {50, 50, 49}, {{1, 2}}, 2},
      {"the sample itself", {50}, {{0, 0}}, 0},
      {"bit k for the k-th entry", {50, 60, 40, 60, 40}, {{1, 2, 3, 4}}, 10},
      {"an empty list", {50, 10}, {{}, {0}}, 0},
      {"no neighbour lists at all", {50, 10}, {}, 0},
  };
  for (const auto& c : cases) {
    OnePixelEach f(c.pixels, c.lists);
    const RK_Vector codes = f.Codes();
    ASSERT_EQ(codes.length(), static_cast<std::int32_t>(c.pixels.size())) << c.what;
    EXPECT_EQ(codes[0], c.code0) << c.what;
  }
}

TEST(Sampler2D, CodesOfEverySampleUseItsOwnList) {
  OnePixelEach f({10, 20, 30}, {{1, 2}, {0, 2}, {0, 1}});
  const RK_Vector codes = f.Codes();
  EXPECT_EQ(codes[0], 0.0f);
  EXPECT_EQ(codes[1], 1.0f);
  EXPECT_EQ(codes[2], 3.0f);
}

// A 3 x 2 raster with samples at (0, 0), (0, 1), (2, 1).
RK_Sampler2D PaintSampler() {
  RK_Sampler2D s;
  s.raster_rows = 3;
  s.raster_cols = 2;
  s.samples.resize(0, 2);
  s.positions.resize(0, 2);
  const std::int32_t places[3][2] = {{0, 0}, {0, 1}, {2, 1}};
  for (std::int32_t i = 0; i < 3; ++i) {
    s.positions[i].x = places[i][0];
    s.positions[i].y = places[i][1];
  }
  return s;
}

TEST(Sampler2D, PaintWritesRoundedValuesAtTheirRasterPlaces) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<float> values;
    bool flip;
    unsigned char expected[3][2];  // the raster after painting over 128
  } cases[] = {
      {"no flip", {7, 8, 9}, false, {{7, 8}, {128, 128}, {128, 9}}},
      {"flip sends row 0 to the last row", {7, 8, 9}, true, {{128, 9}, {128, 128}, {7, 8}}},
      {"half away from zero", {2.5f, 2.49f, 254.5f}, false, {{3, 2}, {128, 128}, {128, 255}}},
      {"held to 0..255", {-3.0f, 300.0f, nan}, false, {{0, 255}, {128, 128}, {128, 0}}},
      {"fewer values than samples", {7}, false, {{7, 128}, {128, 128}, {128, 128}}},
  };
  const RK_Sampler2D sampler = PaintSampler();
  for (const auto& c : cases) {
    RK_Array2D<unsigned char> image(3, 2);
    for (std::uint32_t k = 0; k < image.count(); ++k) image.block()[k] = 128;
    sampler.Paint(Landmarks(c.values), image, c.flip);
    for (std::int32_t r = 0; r < 3; ++r) {
      for (std::int32_t col = 0; col < 2; ++col) EXPECT_EQ(image[r][col], c.expected[r][col]) << c.what << " at " << r << "," << col;
    }
  }
}

TEST(Sampler2D, PaintResizesTheImageToTheRaster) {
  RK_Array2D<unsigned char> image;
  image.resize(-1, 3, 2, 9);
  PaintSampler().Paint(Landmarks({1, 2, 3}), image, false);
  EXPECT_EQ(image.first_row(), 0);
  EXPECT_EQ(image.rows(), 3);
  EXPECT_EQ(image.first_col(), 0);
  EXPECT_EQ(image.cols(), 2);
  EXPECT_EQ(image[2][1], 3);
}

TEST(Sampler2D, MaxLandmarkIndex) {
  RK_Sampler2D s;
  EXPECT_EQ(s.max_landmark_index(), -1);
  AddSample(s, RK_Barys(1, 0, 0, RK_TRIANGLE(3, 67, 0)));
  AddSample(s, RK_Barys(1, 0, 0, RK_TRIANGLE(5, 2, 9)));
  EXPECT_EQ(s.max_landmark_index(), 67);
}

}  // namespace
