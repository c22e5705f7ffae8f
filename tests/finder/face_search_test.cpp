// FindFaces on hand-made networks whose answers are known, with positions,
// levels and counts worked out by hand from the search rules (and checked
// with a separate script).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crafted_networks.h"
#include "detect/XFaceFinder.h"

namespace {

std::vector<unsigned char> Flat(std::int32_t width, std::int32_t height, unsigned char value) {
  return std::vector<unsigned char>(static_cast<std::size_t>(width) * height, value);
}

// Ten integers of a record, in their documented order.
std::vector<std::int32_t> Fields(const XFaceRecord& r) {
  return {r.left,
          r.top,
          r.right,
          r.bottom,
          r.right_half_eye_x,
          r.right_half_eye_y,
          r.left_half_eye_x,
          r.left_half_eye_y,
          r.right_half_found,
          r.left_half_found};
}

std::vector<std::int32_t> Field(const std::vector<XFaceRecord>& faces, std::size_t i) { return Fields(faces.at(i)); }

// A 60 x 60 buffer searched for faces of 36 to 59 pixels: 6 levels (60, 50,
// 41, 34, 28, 23 pixels), levels 5 down to 3 searched and all 6 built.
// Levels 5 and 4 hold 3 x 2 blocks (block rows start at 10), level 3 4 x 3:
// 24 candidate windows. Each candidate is verified on 49 windows at each of
// its level and the levels either side that exist: 6 candidates at level 5
// have no level 6, so 6 * 98 + 18 * 147 = 3234 windows.
TEST(FindFaces, LevelsAndTilingOfASixtyPixelHead) {
  const std::vector<unsigned char> image = Flat(60, 60, 90);
  std::vector<XFaceRecord> faces(3);
  {
    auto finder = CraftedFinder(AlwaysNet(kCandidateInputs), NeverNet(kFaceInputs), AlwaysNet(kFaceInputs),
                                NeverNet(kEyeInputs));
    ASSERT_TRUE(finder->initialised());
    EXPECT_EQ(finder->FindFaces(60, 60, image.data(), 0, 60, 0, 60, 36, 59, faces), 0);
    EXPECT_TRUE(faces.empty());
    const XSearchStats& s = finder->last_search_stats();
    EXPECT_EQ(s.levels, 6);
    EXPECT_EQ(s.range.min_level, 3);
    EXPECT_EQ(s.range.max_level, 5);
    EXPECT_EQ(s.range.built, 6);
    EXPECT_EQ(s.candidate_windows, 24);
    EXPECT_EQ(s.candidates, 24);
    EXPECT_EQ(s.face17c_windows, 3234);
    EXPECT_EQ(s.face18c_windows, 0);
    EXPECT_EQ(s.detections, 0);
  }
  {
    // The second verifier runs only where the first says yes, on the same inputs.
    auto finder = CraftedFinder(AlwaysNet(kCandidateInputs), AlwaysNet(kFaceInputs), NeverNet(kFaceInputs),
                                NeverNet(kEyeInputs));
    EXPECT_EQ(finder->FindFaces(60, 60, image.data(), 0, 60, 0, 60, 36, 59, faces), 0);
    EXPECT_EQ(finder->last_search_stats().face18c_windows, 3234);
    EXPECT_EQ(finder->last_search_stats().detections, 0);
  }
}

// With every window accepted, the six candidates of level 5 cover the whole
// buffer, so levels 4 and 3 skip every block. The six detections merge into
// two level-4 faces at (-4, 8) and (20, 8); their eye search (at level 0)
// covers 21 x 12 windows in the first face's right half, none in its left
// half (it lies off the buffer), and 7 x 12 in the second's left half.
TEST(FindFaces, FoundAreasAreSkippedAtSmallerScales) {
  const std::vector<unsigned char> image = Flat(60, 60, 90);
  auto finder = AlwaysFinder(NeverNet(kEyeInputs));
  std::vector<XFaceRecord> faces;
  ASSERT_EQ(finder->FindFaces(60, 60, image.data(), 0, 60, 0, 60, 36, 59, faces), 2);
  const XSearchStats& s = finder->last_search_stats();
  EXPECT_EQ(s.candidate_windows, 6);
  EXPECT_EQ(s.detections, 6);
  EXPECT_EQ(s.eye_windows, 21 * 12 + 7 * 12);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{-8, 17, 33, 58, -1, -1, -1, -1, 0, 0}));
  EXPECT_EQ(Field(faces, 1), (std::vector<std::int32_t>{41, 17, 83, 58, -1, -1, -1, -1, 0, 0}));
}

// With x1 = 5 and y1 = 15 only the first block (0, 10) of level 0 is
// scanned: its window has top-left (-10, 0), so its first ten columns repeat
// the buffer's left column and its rows are buffer rows 0 .. 29. The
// candidate network keeps the equalised window in its input units.
TEST(FindFaces, FirstCandidateWindowIsAtMinusTenZero) {
  const std::int32_t width = 40, height = 30;
  std::vector<unsigned char> image(width * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) image[y * width + x] = static_cast<unsigned char>((x * 7 + y * 13) % 251);
  }
  auto finder = CraftedFinder(NeverNet(kCandidateInputs), NeverNet(kFaceInputs), NeverNet(kFaceInputs),
                              NeverNet(kEyeInputs));
  std::vector<XFaceRecord> faces;
  EXPECT_EQ(finder->FindFaces(width, height, image.data(), 0, 5, 0, 15, 20, 20, faces), 0);
  ASSERT_EQ(finder->last_search_stats().candidate_windows, 1);

  std::vector<unsigned char> window(900);
  for (std::int32_t r = 0; r < 30; ++r) {
    for (std::int32_t c = 0; c < 30; ++c) window[r * 30 + c] = image[r * width + (c < 10 ? 0 : c - 10)];
  }
  float expected[900];
  XWindowPrep::candidate_inputs(window.data(), expected);
  const NetUnit* units = finder->network(XFaceFinder::kCandidateNet)->units();
  for (std::int32_t k = 0; k < 900; ++k) ASSERT_EQ(units[1 + k].activation, expected[k]) << k;
}

// One bright pixel at (45, 55) is the brightest pixel (15, 15) of exactly one
// candidate window: block (40, 50), candidate (35, 45) at level 0. Accepted
// everywhere, its verification windows at levels 0 and 1 centre on (45, 55)
// and (38, 46); their mean, 45.3, 55.1 in buffer pixels at mean level 0.5
// -> 1, gives the detection (28, 36, 1). Its votes at levels 0 .. 3 give the
// face (22, 28, 2): box 32, 40 .. 60, 69. Level 2 is too small for the eye
// search (2 - 7 < -3), so the eyes are -1 with flags -1.
TEST(FindFaces, BrightPixelBecomesOneFace) {
  std::vector<unsigned char> image = Flat(100, 100, 100);
  image[55 * 100 + 45] = 200;
  auto finder = CraftedFinder(BrightestAtNet(kCandidateInputs, 15 * 30 + 15), AlwaysNet(kFaceInputs),
                              AlwaysNet(kFaceInputs), AlwaysNet(kEyeInputs));
  std::vector<XFaceRecord> faces;
  ASSERT_EQ(finder->FindFaces(100, 100, image.data(), 0, 100, 0, 100, 20, 20, faces), 1);
  const XSearchStats& s = finder->last_search_stats();
  EXPECT_EQ(s.candidate_windows, 9 * 10);
  EXPECT_EQ(s.candidates, 1);
  EXPECT_EQ(s.detections, 1);
  EXPECT_EQ(s.eye_windows, 0);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{32, 40, 60, 69, -1, -1, -1, -1, -1, -1}));
}

// A second bright pixel at (55, 55) makes the neighbouring block a candidate
// too (the two pixels tie for brightest in both windows). The detections
// (28, 36, 1) and (36, 36, 1) become one face: the second lies inside the
// first face's extent and is removed.
TEST(FindFaces, TwoDetectionsBecomeOneFace) {
  std::vector<unsigned char> image = Flat(100, 100, 100);
  image[55 * 100 + 45] = 200;
  image[55 * 100 + 55] = 200;
  auto finder = CraftedFinder(BrightestAtNet(kCandidateInputs, 15 * 30 + 15), AlwaysNet(kFaceInputs),
                              AlwaysNet(kFaceInputs), NeverNet(kEyeInputs));
  std::vector<XFaceRecord> faces;
  ASSERT_EQ(finder->FindFaces(100, 100, image.data(), 0, 100, 0, 100, 20, 20, faces), 1);
  EXPECT_EQ(finder->last_search_stats().candidates, 2);
  EXPECT_EQ(finder->last_search_stats().detections, 2);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{32, 40, 60, 69, -1, -1, -1, -1, -1, -1}));
}

// Faces of 42 pixels: levels 5 and 4. With x0 = x1 = 50 and y0 = y1 = 28
// level 5 has no block and level 4 exactly one, (20, 11): the candidate
// (15, 6, 4) is verified at levels 3 .. 5 and stays (15, 6, 4), box 31, 12
// .. 73, 54. Its eyes are searched at level 0 (4 - 7 = -3): window x 40 .. 60
// in the right half, 19 .. 39 in the left half, y 5 .. 17. The eye network
// fires when its input (row 7, column 10) is the window's darkest pixel.
class EyeSearch : public ::testing::Test {
 protected:
  std::vector<XFaceRecord> Search(std::int32_t x, std::int32_t y, std::int32_t size, bool left_eye_dark,
                                  bool right_eye_dark) {
    std::vector<unsigned char> image = Flat(100, 100, 100);
    if (right_eye_dark) image[18 * 100 + 35] = 0;  // the subject's right eye: the picture's left half
    if (left_eye_dark) image[18 * 100 + 65] = 0;
    finder = AlwaysFinder(DarkestAtNet(kEyeInputs, 7 * 25 + 10));
    std::vector<XFaceRecord> faces;
    finder->FindFaces(100, 100, image.data(), x, x, y, y, size, size, faces);
    return faces;
  }
  std::unique_ptr<XFaceFinder> finder;
};

// In the left half the dark pixel (35, 18) is input (7, 10) of the window at
// (25, 11), whose centre (37, 18) is the eye. The right half's windows are
// read mirrored, so the dark pixel (65, 18) is input (7, 10) of the window at
// (51, 11), column 14 unmirrored: the eye is that window's centre (63, 18).
TEST_F(EyeSearch, BothEyesWithTheRightHalfMirrored) {
  const std::vector<XFaceRecord> faces = Search(50, 28, 42, true, true);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{31, 12, 73, 54, 63, 18, 37, 18, 1, 1}));
  EXPECT_EQ(finder->last_search_stats().eye_windows, 2 * 21 * 13);
}

TEST_F(EyeSearch, OneEyeFoundAndTheOtherNot) {
  std::vector<XFaceRecord> faces = Search(50, 28, 42, false, true);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{31, 12, 73, 54, -1, -1, 37, 18, 0, 1}));
  faces = Search(50, 28, 42, true, false);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{31, 12, 73, 54, 63, 18, -1, -1, 1, 0}));
}

// Faces of 35 pixels: levels 4 and 3; x0 = x1 = 41, y0 = y1 = 23 leave one
// block at level 3 only. The face (15, 6, 3) is too small for the eye search
// (3 - 7 < -3): flags -1 although the eyes are there.
TEST_F(EyeSearch, NoEyeSearchAtLevelThree) {
  const std::vector<XFaceRecord> faces = Search(41, 23, 35, true, true);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(Field(faces, 0), (std::vector<std::int32_t>{26, 10, 60, 45, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(finder->last_search_stats().eye_windows, 0);
}

TEST(FindFaces, NothingToSearch) {
  const std::vector<unsigned char> image = Flat(19, 200, 100);
  auto finder = AlwaysFinder(AlwaysNet(kEyeInputs));
  std::vector<XFaceRecord> faces(2);
  EXPECT_EQ(finder->FindFaces(19, 200, image.data(), 0, 19, 0, 200, 20, 200, faces), 0);
  EXPECT_TRUE(faces.empty());
  EXPECT_EQ(finder->last_search_stats().candidate_windows, 0);
  EXPECT_EQ(finder->FindFaces(200, 19, image.data(), 0, 200, 0, 19, 20, 200, faces), 0);
  // Faces larger than the buffer: no level to search.
  EXPECT_EQ(finder->FindFaces(19, 19, nullptr, 0, 19, 0, 19, 20, 200, faces), 0);
}

// A network that does not take its window leaves the finder unusable
// instead of writing past its inputs.
TEST(FindFaces, NetworksOfTheWrongShapeAreRefused) {
  auto finder = CraftedFinder(AlwaysNet(kCandidateInputs), AlwaysNet(kFaceInputs), AlwaysNet(kEyeInputs),
                              AlwaysNet(kEyeInputs));
  EXPECT_FALSE(finder->initialised());
  const std::vector<unsigned char> image = Flat(60, 60, 90);
  std::vector<XFaceRecord> faces;
  EXPECT_EQ(finder->FindFaces(60, 60, image.data(), 0, 60, 0, 60, 36, 59, faces), 0);
  EXPECT_EQ(finder->last_search_stats().candidate_windows, 0);
  auto missing = CraftedFinder(nullptr, AlwaysNet(kFaceInputs), AlwaysNet(kFaceInputs), AlwaysNet(kEyeInputs));
  EXPECT_FALSE(missing->initialised());
}

}  // namespace
