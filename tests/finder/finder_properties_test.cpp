// Properties every face record must have, on random buffers, sizes and scan
// bounds (bounds beyond the buffer, reversed, negative), with hand-made
// networks that accept often and with the compiled-in networks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "crafted_networks.h"
#include "detect/XFaceFinder.h"

namespace {

// A found eye lies in its half of the box (the eye windows' centres do, up
// to one pixel of the eye level, under 2% of the box), in the box's upper half.
void CheckRecord(const XFaceRecord& r) {
  const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
  ASSERT_GE(width, 20);
  ASSERT_LE(std::abs(width - height), 1);
  const bool searched = width > 35;  // faces of level 4 and up (41 pixels and more)
  EXPECT_EQ(r.right_half_found == -1, !searched);
  EXPECT_EQ(r.left_half_found == -1, !searched);
  const double tolerance = 0.02 * width + 2.0;
  const double middle_x = r.left + width / 2.0, middle_y = r.top + height / 2.0;
  const struct {
    std::int32_t found, x, y;
    double from, to;
  } eyes[] = {{r.right_half_found, r.right_half_eye_x, r.right_half_eye_y, middle_x, double(r.right)},
              {r.left_half_found, r.left_half_eye_x, r.left_half_eye_y, double(r.left), middle_x}};
  for (const auto& e : eyes) {
    ASSERT_TRUE(e.found == -1 || e.found == 0 || e.found == 1);
    if (e.found != 1) {
      EXPECT_EQ(e.x, -1);
      EXPECT_EQ(e.y, -1);
      continue;
    }
    EXPECT_GE(e.x, e.from - tolerance);
    EXPECT_LE(e.x, e.to + tolerance);
    EXPECT_GE(e.y, r.top - tolerance);
    EXPECT_LE(e.y, middle_y + tolerance);
  }
}

// Returns the number of eyes found over all cases.
std::int32_t SearchRandomCases(XFaceFinder& finder, std::uint32_t seed, std::int32_t cases) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::int32_t> side(1, 200), pixel(0, 255), bound(-50, 220), size(0, 200);
  std::vector<XFaceRecord> faces;
  std::int32_t found = 0;
  for (std::int32_t n = 0; n < cases; ++n) {
    const std::int32_t width = side(rng), height = side(rng);
    std::vector<unsigned char> image(static_cast<std::size_t>(width) * height);
    for (unsigned char& p : image) p = static_cast<unsigned char>(pixel(rng));
    const std::int32_t x0 = bound(rng), x1 = bound(rng), y0 = bound(rng), y1 = bound(rng);
    const std::int32_t min_size = size(rng), max_size = size(rng);
    SCOPED_TRACE(::testing::Message() << width << "x" << height << " x " << x0 << ".." << x1 << " y " << y0 << ".."
                                      << y1 << " sizes " << min_size << ".." << max_size);
    const std::int32_t n_faces =
        finder.FindFaces(width, height, image.data(), x0, x1, y0, y1, min_size, max_size, faces);
    EXPECT_EQ(n_faces, static_cast<std::int32_t>(faces.size()));
    for (const XFaceRecord& r : faces) {
      CheckRecord(r);
      found += (r.right_half_found == 1 ? 1 : 0) + (r.left_half_found == 1 ? 1 : 0);
    }
  }
  return found;
}

TEST(FindFacesProperties, HandMadeNetworks) {
  // The eye network answers for a quarter of the windows or so.
  auto finder = AlwaysFinder(CraftedNet(kEyeInputs, {{1 + 7 * 25 + 12, 1.0f}, {0, -0.5f}}));
  EXPECT_GT(SearchRandomCases(*finder, 3, 150), 10);
}

TEST(FindFacesProperties, CompiledInNetworks) {
  XFaceFinder finder;
  ASSERT_TRUE(finder.initialised());
  SearchRandomCases(finder, 4, 25);  // untrained weights: any number of faces and eyes
}

}  // namespace
