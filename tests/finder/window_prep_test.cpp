#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "detect/XWindowPrep.h"

namespace {

// Equalisation worked out the slow way: for every pixel, count the counted
// pixels below it and equal to it.
std::vector<float> BruteForceEqualised(const std::vector<std::int32_t>& values, const std::vector<bool>& counted) {
  std::int32_t n = 0;
  for (bool c : counted) n += c ? 1 : 0;
  std::vector<float> out(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::int32_t below = 0, equal = 0;
    for (std::size_t j = 0; j < values.size(); ++j) {
      if (!counted[j]) continue;
      below += values[j] < values[k] ? 1 : 0;
      equal += values[j] == values[k] ? 1 : 0;
    }
    out[k] = static_cast<float>((2.0 * below + equal) / n - 1.0);
  }
  return out;
}

std::vector<unsigned char> RandomWindow(std::size_t size, std::uint32_t seed, int low = 0, int high = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pixel(low, high);
  std::vector<unsigned char> window(size);
  for (unsigned char& p : window) p = static_cast<unsigned char>(pixel(rng));
  return window;
}

bool InsideFaceMask(std::int32_t r, std::int32_t c) {
  const std::int32_t first[20] = {5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 5};
  return c >= first[r] && c <= 19 - first[r];
}

// Least-squares plane I = a x + b y + c over the face mask, solved
// independently of the finder: normal equations in long double by Cramer's rule.
void ReferencePlane(const std::vector<unsigned char>& window, long double plane[3]) {
  long double m[3][3] = {}, v[3] = {};
  for (std::int32_t r = 0; r < 20; ++r) {
    for (std::int32_t c = 0; c < 20; ++c) {
      if (!InsideFaceMask(r, c)) continue;
      const long double t[3] = {c - 10.0L, r - 10.0L, 1.0L};
      for (int i = 0; i < 3; ++i) {
        v[i] += t[i] * window[r * 20 + c];
        for (int j = 0; j < 3; ++j) m[i][j] += t[i] * t[j];
      }
    }
  }
  auto det = [](long double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const long double d = det(m);
  for (int col = 0; col < 3; ++col) {
    long double replaced[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) replaced[i][j] = j == col ? v[i] : m[i][j];
    }
    plane[col] = det(replaced) / d;
  }
}

TEST(XWindowPrep, MasksHaveTheirShapesAndNames) {
  const XWindowPrep prep;
  const XByteImage& face = prep.face_mask();
  ASSERT_EQ(face.width(), 20);
  ASSERT_EQ(face.height(), 20);
  EXPECT_EQ(face.name(), "facemask");
  EXPECT_EQ(face.kind(), 1);
  std::int32_t inside = 0;
  for (std::int32_t r = 0; r < 20; ++r) {
    for (std::int32_t c = 0; c < 20; ++c) {
      const unsigned char expected = InsideFaceMask(r, c) ? 255 : 0;
      EXPECT_EQ(face.row(r)[c], expected) << "row " << r << " column " << c;
      inside += face.row(r)[c] == 255 ? 1 : 0;
    }
  }
  EXPECT_EQ(inside, kFaceMaskInside);

  const XByteImage& eye = prep.eye_mask();
  EXPECT_EQ(eye.name(), "eyemask");
  ASSERT_EQ(eye.width(), 25);
  ASSERT_EQ(eye.height(), 15);
  for (std::int32_t k = 0; k < eye.size(); ++k) EXPECT_EQ(eye.pixels()[k], 255);
}

// The lighting matrix is the inverse of the plane fit's normal matrix: its
// product with the sums over the mask is the least-squares plane, which is
// checked against an independent long-double solve on random windows.
TEST(XWindowPrep, LightingMatrixGivesTheLeastSquaresPlane) {
  const XWindowPrep prep;
  ASSERT_EQ(prep.lighting().rows(), 3);
  ASSERT_EQ(prep.lighting().cols(), 3);
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const std::vector<unsigned char> window = RandomWindow(400, seed);
    long double plane[3];
    ReferencePlane(window, plane);
    double sums[3] = {0, 0, 0};
    for (std::int32_t k = 0; k < 400; ++k) {
      if (!InsideFaceMask(k / 20, k % 20)) continue;
      sums[0] += (k % 20 - 10) * window[k];
      sums[1] += (k / 20 - 10) * window[k];
      sums[2] += window[k];
    }
    for (int i = 0; i < 3; ++i) {
      double fitted = 0.0;
      for (int j = 0; j < 3; ++j) fitted += prep.lighting().at(i, j) * sums[j];
      EXPECT_NEAR(fitted, static_cast<double>(plane[i]), 1e-11) << "seed " << seed << " coefficient " << i;
    }
  }
}

// Corrected values: I - trunc(plane - 256.5), clamped to 0 .. 511. The
// reference plane comes from the independent solve; positions where the plane
// lies within 1e-9 of a truncation step would be ambiguous and are skipped.
TEST(XWindowPrep, LightingCorrectionSubtractsThePlane) {
  const XWindowPrep prep;
  const struct {
    std::uint32_t seed;
    int low, high;
  } cases[] = {{3, 0, 255}, {4, 200, 255}, {5, 0, 40}, {6, 90, 110}};
  for (const auto& c : cases) {
    std::vector<unsigned char> window = RandomWindow(400, c.seed, c.low, c.high);
    // A steep ramp pushes part of the window against both clamps.
    if (c.seed == 3) {
      for (std::int32_t k = 0; k < 400; ++k) window[k] = static_cast<unsigned char>(k % 20 < 10 ? 0 : 255);
    }
    long double plane[3];
    ReferencePlane(window, plane);
    std::int32_t values[400];
    prep.correct_lighting(window.data(), values);
    for (std::int32_t k = 0; k < 400; ++k) {
      const long double e = plane[0] * (k % 20 - 10) + plane[1] * (k / 20 - 10) + plane[2] - 256.5L;
      if (std::fabs(e - std::trunc(e)) < 1e-9L) continue;
      const long double v = window[k] - std::trunc(e);
      const std::int32_t expected = v < 0 ? 0 : v > 511 ? 511 : static_cast<std::int32_t>(v);
      EXPECT_EQ(values[k], expected) << "seed " << c.seed << " pixel " << k;
    }
  }
}

// A window that is exactly a plane corrects to 256 everywhere and so
// equalises to 0 everywhere, inside the mask or not.
TEST(XWindowPrep, PlaneWindowBecomesFlat) {
  const XWindowPrep prep;
  std::vector<unsigned char> window(400);
  for (std::int32_t k = 0; k < 400; ++k) window[k] = static_cast<unsigned char>(100 + 2 * (k % 20 - 10) + 3 * (k / 20 - 10));
  std::int32_t values[400];
  prep.correct_lighting(window.data(), values);
  float inputs[400];
  prep.face_inputs(window.data(), inputs);
  for (std::int32_t k = 0; k < 400; ++k) {
    EXPECT_EQ(values[k], 256) << k;
    EXPECT_EQ(inputs[k], 0.0f) << k;
  }
}

// Face inputs: equalisation of the corrected values with counts from the
// 320 inside pixels only; the 80 outside pixels are mapped by the same table.
TEST(XWindowPrep, FaceInputsEqualiseOverTheMask) {
  const XWindowPrep prep;
  for (std::uint32_t seed = 10; seed < 14; ++seed) {
    std::vector<unsigned char> window = RandomWindow(400, seed);
    // Outside pixels that are very dark would take values no inside pixel has.
    for (std::int32_t k = 0; k < 400; k += 20) window[k] = 0;
    std::int32_t corrected[400];
    prep.correct_lighting(window.data(), corrected);
    std::vector<std::int32_t> values(corrected, corrected + 400);
    std::vector<bool> counted(400);
    for (std::int32_t k = 0; k < 400; ++k) counted[k] = InsideFaceMask(k / 20, k % 20);
    const std::vector<float> expected = BruteForceEqualised(values, counted);
    float inputs[400];
    prep.face_inputs(window.data(), inputs);
    for (std::int32_t k = 0; k < 400; ++k) EXPECT_EQ(inputs[k], expected[k]) << "seed " << seed << " pixel " << k;
  }
}

TEST(XWindowPrep, CandidateInputsEqualiseAllPixels) {
  std::vector<unsigned char> halves(900);
  for (std::int32_t k = 0; k < 900; ++k) halves[k] = k < 450 ? 10 : 20;
  float inputs[900];
  XWindowPrep::candidate_inputs(halves.data(), inputs);
  EXPECT_EQ(inputs[0], -0.5f);
  EXPECT_EQ(inputs[899], 0.5f);

  const std::vector<unsigned char> window = RandomWindow(900, 21, 50, 90);
  const std::vector<float> expected =
      BruteForceEqualised(std::vector<std::int32_t>(window.begin(), window.end()), std::vector<bool>(900, true));
  XWindowPrep::candidate_inputs(window.data(), inputs);
  for (std::int32_t k = 0; k < 900; ++k) EXPECT_EQ(inputs[k], expected[k]) << k;
}

// Eye windows equalise over all 375 pixels; mirroring reverses each row.
TEST(XWindowPrep, EyeInputsAndMirroring) {
  const XWindowPrep prep;
  const std::vector<unsigned char> window = RandomWindow(375, 31);
  const std::vector<float> expected =
      BruteForceEqualised(std::vector<std::int32_t>(window.begin(), window.end()), std::vector<bool>(375, true));
  float plain[375], mirrored[375];
  prep.eye_inputs(window.data(), false, plain);
  prep.eye_inputs(window.data(), true, mirrored);
  for (std::int32_t r = 0; r < 15; ++r) {
    for (std::int32_t c = 0; c < 25; ++c) {
      EXPECT_EQ(plain[r * 25 + c], expected[r * 25 + c]);
      EXPECT_EQ(mirrored[r * 25 + c], expected[r * 25 + 24 - c]) << "row " << r << " column " << c;
    }
  }
}

// Window reads clamp each coordinate to the image: the candidate window at
// (-10, 0) repeats the left edge column over its first ten columns.
TEST(ReadClampedWindow, ClampsToTheNearestEdgePixel) {
  const std::int32_t width = 40, height = 35;
  std::vector<unsigned char> image(width * height);
  for (std::int32_t k = 0; k < width * height; ++k) image[k] = static_cast<unsigned char>(k * 7 % 251);
  std::vector<unsigned char> window(900);
  const struct {
    std::int32_t left, top;
  } cases[] = {{-10, 0}, {25, 20}, {-35, -40}, {5, 2}};
  for (const auto& c : cases) {
    ReadClampedWindow(image.data(), width, height, c.left, c.top, 30, 30, window.data());
    for (std::int32_t r = 0; r < 30; ++r) {
      for (std::int32_t col = 0; col < 30; ++col) {
        const std::int32_t x = std::min(std::max(c.left + col, 0), width - 1);
        const std::int32_t y = std::min(std::max(c.top + r, 0), height - 1);
        ASSERT_EQ(window[r * 30 + col], image[y * width + x]) << c.left << "," << c.top << " at " << r << "," << col;
      }
    }
  }
}

}  // namespace
