// The engine's two uses of the finder: eye points inside a head box of the
// working picture (bottom row first) and the check of a canonical face image.
#include <gtest/gtest.h>

#include <cstdint>

#include "crafted_networks.h"
#include "detect/XFaceFinder.h"

namespace {

// A 140 x 120 picture, stored bottom row first, whose head box covers rows
// 10 .. 109 and columns 20 .. 119: a 100 x 100 crop. In crop pixels (top row
// first) the crop is grey 100 with one bright pixel at (44, 44) and dark
// pixels at (30, 35) and (70, 35); the channels differ but average to those
// greys. Elsewhere the picture is black.
class HeadBox : public ::testing::Test {
 protected:
  void SetUp() override {
    picture.resize(120, 140);
    for (std::int32_t r = 0; r < 120; ++r) {
      for (std::int32_t c = 0; c < 140; ++c) picture[r][c] = RK_Colour(0, 0, 0, 255);
    }
    for (std::int32_t t = 0; t < 100; ++t) {
      for (std::int32_t i = 0; i < 100; ++i) Crop(i, t) = RK_Colour(99, 100, 102, 255);
    }
    Crop(44, 44) = RK_Colour(250, 251, 249, 255);
    Crop(30, 35) = RK_Colour(0, 0, 2, 255);
    Crop(70, 35) = RK_Colour(1, 0, 0, 255);
    box.bottom_left = {20.0f / 140, 10.0f / 120};
    box.top_right = {119.0f / 140, 109.0f / 120};
  }
  RK_Colour& Crop(std::int32_t i, std::int32_t t) { return picture[10 + 99 - t][20 + i]; }

  RK_Image picture;
  RK_NBox box;
};

// Faces of 60 to 99 pixels (levels 6 .. 8). The bright pixel makes one
// candidate, (5, 5) at level 6, which stays the one face: box 15, 15 .. 75,
// 75 in the crop. Its eye search (level 0) finds the dark pixels as the
// windows centred on (32, 35) (left half) and (68, 35) (right half,
// mirrored). In the crop, y from the bottom: right eye (0.32, 0.64), left eye
// (0.68, 0.64); in the picture x = (0.32 * 100 + 20) / 140 and
// y = (0.64 * 100 + 10) / 120.
TEST_F(HeadBox, LocateEyesFindsBothEyes) {
  auto finder = CraftedFinder(BrightestAtNet(kCandidateInputs, 15 * 30 + 15), AlwaysNet(kFaceInputs),
                              AlwaysNet(kFaceInputs), DarkestAtNet(kEyeInputs, 7 * 25 + 10));
  RK_Vector2D right_eye, left_eye;
  ASSERT_TRUE(finder->LocateEyes(picture, box, right_eye, left_eye));
  const XSearchStats& s = finder->last_search_stats();
  EXPECT_EQ(s.range.min_level, 6);
  EXPECT_EQ(s.range.max_level, 8);
  EXPECT_EQ(s.candidates, 1);
  EXPECT_NEAR(right_eye.x, 52.0f / 140, 1e-6);
  EXPECT_NEAR(right_eye.y, 74.0f / 120, 1e-6);
  EXPECT_NEAR(left_eye.x, 88.0f / 140, 1e-6);
  EXPECT_NEAR(left_eye.y, 74.0f / 120, 1e-6);
}

// Without the dark pixel of the subject's left eye, that eye is the mirror
// image of the other about the face box's centre line (0.15 + 0.75 - 0.32).
TEST_F(HeadBox, LocateEyesMirrorsASingleEye) {
  Crop(70, 35) = RK_Colour(99, 100, 102, 255);
  auto finder = CraftedFinder(BrightestAtNet(kCandidateInputs, 15 * 30 + 15), AlwaysNet(kFaceInputs),
                              AlwaysNet(kFaceInputs), DarkestAtNet(kEyeInputs, 7 * 25 + 10));
  RK_Vector2D right_eye, left_eye;
  ASSERT_TRUE(finder->LocateEyes(picture, box, right_eye, left_eye));
  EXPECT_NEAR(right_eye.x, 52.0f / 140, 1e-6);
  EXPECT_NEAR(left_eye.x, 78.0f / 140, 1e-6);
  EXPECT_NEAR(left_eye.y, 74.0f / 120, 1e-6);
}

// With every window accepted the faces found, (-4, 8) and (20, 8) at level
// 7, run off the crop's left and right edges: no face qualifies.
TEST_F(HeadBox, FacesOnTheCropBorderAreNoAnswer) {
  auto finder = AlwaysFinder(NeverNet(kEyeInputs));
  RK_Vector2D right_eye(0.1f, 0.2f), left_eye(0.3f, 0.4f);
  EXPECT_FALSE(finder->LocateEyes(picture, box, right_eye, left_eye));
  EXPECT_EQ(finder->last_search_stats().detections, 5);
  EXPECT_EQ(right_eye.x, 0.1f);
  EXPECT_EQ(left_eye.y, 0.4f);
}

// Small pictures and crops fail before any search (the statistics of the
// previous search stay).
TEST_F(HeadBox, SmallCropsFailWithoutSearching) {
  auto finder = CraftedFinder(AlwaysNet(kCandidateInputs), NeverNet(kFaceInputs), NeverNet(kFaceInputs),
                              NeverNet(kEyeInputs));
  RK_Vector2D right_eye, left_eye;
  EXPECT_FALSE(finder->LocateEyes(picture, box, right_eye, left_eye));  // no face
  const std::int64_t windows = finder->last_search_stats().candidate_windows;
  ASSERT_GT(windows, 0);

  RK_NBox narrow = box;
  narrow.top_right.x = 68.0f / 140;  // columns 20 .. 68: 49 wide
  EXPECT_FALSE(finder->LocateEyes(picture, narrow, right_eye, left_eye));
  RK_NBox reversed = box;
  std::swap(reversed.bottom_left.y, reversed.top_right.y);  // rows swapped back into order
  reversed.top_right.x = 69.0f / 140;                       // 50 wide: searched
  EXPECT_FALSE(finder->LocateEyes(picture, reversed, right_eye, left_eye));
  EXPECT_NE(finder->last_search_stats().candidate_windows, windows);

  const std::int64_t after = finder->last_search_stats().candidate_windows;
  RK_Image small(49, 140);
  EXPECT_FALSE(finder->LocateEyes(small, box, right_eye, left_eye));
  EXPECT_EQ(finder->last_search_stats().candidate_windows, after);
}

// An 80-row canonical face is searched for faces of 36 to 60 pixels.
TEST(CheckHead, SearchesFacesOfPlausibleSize) {
  RK_Array2D<unsigned char> canonical(80, 80);
  for (std::int32_t r = 0; r < 80; ++r) {
    for (std::int32_t c = 0; c < 80; ++c) canonical[r][c] = 120;
  }
  auto accepting = AlwaysFinder(NeverNet(kEyeInputs));
  EXPECT_TRUE(accepting->CheckHead(canonical));
  const XSearchStats& s = accepting->last_search_stats();
  EXPECT_EQ(s.levels, 8);
  EXPECT_EQ(s.range.min_level, 3);  // 20 * 1.2^3 = 34.6 <= 36
  EXPECT_EQ(s.range.max_level, 7);  // 20 * 1.2^7 = 71.7 >= 60
  auto refusing = CraftedFinder(AlwaysNet(kCandidateInputs), AlwaysNet(kFaceInputs), NeverNet(kFaceInputs),
                                NeverNet(kEyeInputs));
  EXPECT_FALSE(refusing->CheckHead(canonical));
  EXPECT_FALSE(accepting->CheckHead(RK_Array2D<unsigned char>()));
}

// The default finder carries the four compiled-in networks.
TEST(XFaceFinder, DefaultFinderLoadsTheCompiledInNetworks) {
  XFaceFinder finder;
  ASSERT_TRUE(finder.initialised());
  EXPECT_EQ(finder.network(XFaceFinder::kCandidateNet)->unit_count(), 954);
  EXPECT_EQ(finder.network(XFaceFinder::kFace17cNet)->unit_count(), 454);
  EXPECT_EQ(finder.network(XFaceFinder::kFace18cNet)->unit_count(), 480);
  EXPECT_EQ(finder.network(XFaceFinder::kEyeNet)->unit_count(), 428);
  EXPECT_TRUE(finder.Initialise());
}

}  // namespace
