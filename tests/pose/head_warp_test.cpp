// RK_SGT::Warp and WarpHead: the canonical face image against an
// independent double-precision bilinear reading, blank raster pixels, the
// relabelled used flags, refused warps, the uniform test and the yaw mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pose/head_warp.h"
#include "tests/pose/head_check_fixtures.h"

namespace {

constexpr std::int32_t kWorkRows = 40;
constexpr std::int32_t kWorkCols = 60;

// A skewed quad inside the working picture, and one reaching past its
// right and bottom edges.
const HeadCheckCorners kInside = {{{0.15f, 0.2f}, {0.8f, 0.1f}, {0.9f, 0.85f}, {0.2f, 0.7f}}};
const HeadCheckCorners kPastEdges = {{{-0.3f, -0.2f}, {1.4f, 0.1f}, {1.2f, 0.9f}, {0.1f, 0.8f}}};

// One axis of a bilinear reading: pixel i is centred on i + 0.5; positions
// within a pixel and a half of the edge centres take the edge pixel.
struct Axis {
  bool inside = false;
  std::int32_t i0 = 0;
  std::int32_t i1 = 0;
  double w = 0.0;
};

Axis ReferenceAxis(double p, std::int32_t n) {
  if (p <= -1.5 || p >= n + 0.5) return {};
  const double t = std::clamp(p - 0.5, 0.0, static_cast<double>(n - 1));
  Axis a;
  a.inside = true;
  a.i0 = static_cast<std::int32_t>(std::floor(t));
  a.i1 = std::min(a.i0 + 1, n - 1);
  a.w = t - a.i0;
  return a;
}

// The bilinear value at pixel position (x, y), or 0 outside the picture.
double ReferenceValue(const RK_Array2D<unsigned char>& picture, double x, double y) {
  const Axis ax = ReferenceAxis(x, picture.cols());
  const Axis ay = ReferenceAxis(y, picture.rows());
  if (!ax.inside || !ay.inside) return 0.0;
  auto row = [&](std::int32_t r) { return (1 - ax.w) * picture[r][ax.i0] + ax.w * picture[r][ax.i1]; };
  return (1 - ay.w) * row(ay.i0) + ay.w * row(ay.i1);
}

// Expects output pixel (row, col) to hold the reference value truncated;
// a value within 1e-3 of a whole number may round either way in single
// precision.
void ExpectSample(const RK_Array2D<unsigned char>& output, std::int32_t row, std::int32_t col, double value) {
  const double truncated = std::floor(value);
  const bool near_whole = value - truncated < 1e-3 || truncated + 1 - value < 1e-3;
  if (near_whole) {
    EXPECT_NEAR(output[row][col], std::round(value), 1.0) << row << " " << col;
  } else {
    EXPECT_EQ(output[row][col], truncated) << row << " " << col;
  }
}

// Every raster pixel against the reference: sample (r, c) is the FACE
// quad's point of QuadSample in pixels of the working picture.
void ExpectWarpMatchesReference(const RK_Array2D<unsigned char>& output, const RK_Array2D<unsigned char>& picture,
                                const HeadCheckCorners& q, std::int32_t rows, std::int32_t cols, bool flip) {
  ASSERT_EQ(output.rows(), rows);
  ASSERT_EQ(output.cols(), cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      const RK_Barys s = QuadSample(r, c, rows, cols);
      double x = 0.0, y = 0.0;
      for (std::int32_t k = 0; k < 3; ++k) {
        const RK_Vector2D& p = q.p[s.triangle.index[k]];
        x += static_cast<double>(s.weight[k]) * p.x * picture.cols();
        y += static_cast<double>(s.weight[k]) * p.y * picture.rows();
      }
      ExpectSample(output, flip ? rows - 1 - r : r, c, ReferenceValue(picture, x, y));
    }
  }
}

bool Uniform(const RK_Array2D<unsigned char>& image) {
  return std::all_of(image.block(), image.block() + image.count(),
                     [&](unsigned char p) { return p == image.block()[0]; });
}

TEST(SgtWarp, SamplesTheFittedFaceLikeAnIndependentBilinearReading) {
  const RK_Array2D<unsigned char> picture = PatternedPicture(kWorkRows, kWorkCols);
  for (const HeadCheckCorners* q : {&kInside, &kPastEdges}) {
    for (bool flip : {true, false}) {
      RK_AutoMesh mesh;
      BuildHeadCheckMesh(mesh, 9, 7);
      RK_AnnoModel2D fitted = FittedFace(*q);
      RK_Array2D<unsigned char> output;
      ASSERT_TRUE(mesh.texture_models[0].Warp(output, picture, fitted, flip));
      ExpectWarpMatchesReference(output, picture, *q, 9, 7, flip);
    }
  }
}

TEST(SgtWarp, RelabelsUsedFlagsFromTheShapeTemplate) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 3, 3);
  RK_AnnoModel2D fitted = FittedFace(kInside);
  fitted[1].used = false;  // FACE is used in the template, whatever the fitted model said
  RK_Array2D<unsigned char> output;
  ASSERT_TRUE(mesh.texture_models[0].Warp(output, PatternedPicture(kWorkRows, kWorkCols), fitted, true));
  EXPECT_FALSE(fitted[0].used);  // CHIN: not in the template
  EXPECT_TRUE(fitted[1].used);   // FACE
  EXPECT_FALSE(fitted[2].used);  // LEFT IRIS: in the template, not used there
}

TEST(SgtWarp, PixelsWithoutASampleStayBlank) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 5, 6);
  RK_Sampler2D& sampler = mesh.texture_models[0].sampler;
  const RK_Sampler2D full = sampler;
  // Keep the samples of pixels with (r + c) % 3 != 0.
  std::int32_t kept = 0;
  for (std::int32_t j = 0; j < full.sample_count(); ++j) {
    if ((full.positions[j].x + full.positions[j].y) % 3 != 0) ++kept;
  }
  sampler.samples.resize(0, kept - 1);
  sampler.positions.resize(0, kept - 1);
  for (std::int32_t j = 0, k = 0; j < full.sample_count(); ++j) {
    if ((full.positions[j].x + full.positions[j].y) % 3 == 0) continue;
    sampler.samples[k] = full.samples[j];
    sampler.positions[k++] = full.positions[j];
  }
  RK_Array2D<unsigned char> picture(kWorkRows, kWorkCols);
  std::fill(picture.block(), picture.block() + picture.count(), 7);
  RK_AnnoModel2D fitted = FittedFace(kInside);
  RK_Array2D<unsigned char> output;
  output.resize(5, 6);
  std::fill(output.block(), output.block() + output.count(), 3);  // leftovers must not show
  ASSERT_TRUE(WarpHead(mesh, picture, fitted, RK_Vector3D(), output));
  for (std::int32_t r = 0; r < 5; ++r) {
    for (std::int32_t c = 0; c < 6; ++c) {
      EXPECT_EQ(output[4 - r][c], (r + c) % 3 == 0 ? RK_SGT::kBlank : 7) << r << " " << c;
    }
  }
}

TEST(WarpHead, AUniformPictureUnderAFullRasterFails) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 6, 5);
  RK_Array2D<unsigned char> picture(kWorkRows, kWorkCols);
  std::fill(picture.block(), picture.block() + picture.count(), 90);
  RK_AnnoModel2D fitted = FittedFace(kInside);
  RK_Array2D<unsigned char> output;
  EXPECT_FALSE(WarpHead(mesh, picture, fitted, RK_Vector3D(0, 45, 0), output));
  EXPECT_EQ(output.rows(), 6);
  EXPECT_TRUE(Uniform(output));
}

TEST(WarpHead, RefusesWhatItCannotWarp) {
  const RK_Array2D<unsigned char> picture = PatternedPicture(kWorkRows, kWorkCols);
  RK_Array2D<unsigned char> untouched(2, 2);
  std::fill(untouched.block(), untouched.block() + untouched.count(), 5);
  struct Case {
    const char* what;
    bool warps;  // whether the warp itself succeeds and resizes the output
    void (*spoil)(RK_AutoMesh&, RK_AnnoModel2D&);
  };
  const Case cases[] = {
      {"no texture model", false, [](RK_AutoMesh& m, RK_AnnoModel2D&) { m.texture_models.clear(); }},
      {"no shape link", false, [](RK_AutoMesh& m, RK_AnnoModel2D&) { m.texture_models[0].shape = nullptr; }},
      {"a landmark beyond the used points", false,
       [](RK_AutoMesh& m, RK_AnnoModel2D&) { m.texture_models[0].sampler.samples[3].triangle.index[1] = 4; }},
      {"no FACE in the fitted model", false, [](RK_AutoMesh&, RK_AnnoModel2D& f) { f[1].label = "OUTLINE"; }},
      {"an empty raster", true,
       [](RK_AutoMesh& m, RK_AnnoModel2D&) { m.texture_models[0].sampler = FullRasterSampler(0, 0); }},
  };
  for (const Case& c : cases) {
    RK_AutoMesh mesh;
    BuildHeadCheckMesh(mesh, 4, 4);
    RK_AnnoModel2D fitted = FittedFace(kInside);
    c.spoil(mesh, fitted);
    RK_Array2D<unsigned char> output = untouched;
    EXPECT_FALSE(WarpHead(mesh, picture, fitted, RK_Vector3D(), output)) << c.what;
    if (c.warps) {
      EXPECT_TRUE(output.empty()) << c.what;
    } else {
      ASSERT_EQ(output.count(), 4u) << c.what;
      EXPECT_TRUE(Uniform(output) && output.block()[0] == 5) << c.what;
    }
  }
}

TEST(WarpHead, UsesTheLastTextureModel) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 4, 4, 2);
  mesh.texture_models[1].sampler = FullRasterSampler(8, 3);
  const RK_Array2D<unsigned char> picture = PatternedPicture(kWorkRows, kWorkCols);
  RK_AnnoModel2D fitted = FittedFace(kInside);
  RK_Array2D<unsigned char> output;
  ASSERT_TRUE(WarpHead(mesh, picture, fitted, RK_Vector3D(), output));
  ExpectWarpMatchesReference(output, picture, kInside, 8, 3, true);
}

// The canonical image for `yaw` against the unmirrored one: beyond 30
// degrees, a negative yaw gives column j (j <= (cols - 1) / 2) the value of
// column cols - 1 - j, a positive yaw gives column j (j >= cols - 1 -
// (cols - 1) / 2) the value of column cols - 1 - j; all else is unchanged.
TEST(WarpHead, MirrorsOneHalfOnlyBeyondThirtyDegreesOfYaw) {
  const RK_Array2D<unsigned char> picture = PatternedPicture(kWorkRows, kWorkCols);
  for (std::int32_t cols : {5, 6}) {
    RK_AutoMesh mesh;
    BuildHeadCheckMesh(mesh, 4, cols);
    RK_AnnoModel2D fitted = FittedFace(kInside);
    RK_Array2D<unsigned char> plain;
    ASSERT_TRUE(WarpHead(mesh, picture, fitted, RK_Vector3D(), plain));
    ASSERT_NE(plain[0][0], plain[0][cols - 1]);  // a mirrored half shows
    const std::int32_t half = (cols - 1) / 2;
    for (float yaw : {30.0f, -30.0f, 30.001f, 45.0f, -45.0f, -90.0f}) {
      RK_Array2D<unsigned char> output;
      // The other angles play no part.
      ASSERT_TRUE(WarpHead(mesh, picture, fitted, RK_Vector3D(60.0f, yaw, -60.0f), output));
      for (std::int32_t r = 0; r < 4; ++r) {
        for (std::int32_t j = 0; j < cols; ++j) {
          const bool mirrored = std::fabs(yaw) > 30.0f && (yaw < 0 ? j <= half : j >= cols - 1 - half);
          EXPECT_EQ(output[r][j], plain[r][mirrored ? cols - 1 - j : j])
              << "cols " << cols << " yaw " << yaw << " at " << r << " " << j;
        }
      }
    }
  }
}

}  // namespace
