#include <gtest/gtest.h>

#include "detect/RK_FaceLoc.h"

namespace {

// Box 20, 10 .. 80, 90 in a 100 x 100 crop: left 0.2, right 0.8, bottom
// (100 - 90 - 1) / 100 = 0.09, top (100 - 10 - 1) / 100 = 0.89.
XFaceRecord Record(std::int32_t right_half_found, std::int32_t left_half_found) {
  XFaceRecord r;
  r.left = 20;
  r.top = 10;
  r.right = 80;
  r.bottom = 90;
  r.right_half_found = right_half_found;
  r.left_half_found = left_half_found;
  if (right_half_found == 1) {
    r.right_half_eye_x = 70;
    r.right_half_eye_y = 40;
  }
  if (left_half_found == 1) {
    r.left_half_eye_x = 30;
    r.left_half_eye_y = 40;
  }
  return r;
}

TEST(RK_FaceLoc, ConstructionValues) {
  const RK_FaceLoc f;
  EXPECT_EQ(f.right_eye.x, 0.35f);
  EXPECT_EQ(f.right_eye.y, 0.65f);
  EXPECT_EQ(f.left_eye.x, 0.65f);
  EXPECT_TRUE(f.right_eye_found && f.left_eye_found);
  EXPECT_EQ(f.bottom_left.x, 0.25f);
  EXPECT_EQ(f.top_right.y, 0.75f);
  EXPECT_EQ(f.bottom_right.x, 0.75f);
  EXPECT_EQ(f.bottom_right.y, 0.25f);
  EXPECT_EQ(f.top_left.x, 0.25f);
  EXPECT_EQ(f.top_left.y, 0.75f);
  EXPECT_EQ(f.reserved, 0);
  EXPECT_EQ(f.reserved_index, -1);
}

// The eye of the box's right half is the subject's left eye:
// (70, 40) -> (0.70, (100 - 40 - 1) / 100 = 0.59).
TEST(RK_FaceLoc, BothEyesFromTheRecord) {
  RK_FaceLoc f;
  ASSERT_TRUE(RK_FaceLoc::FromRecord(Record(1, 1), 100, 100, f));
  EXPECT_FLOAT_EQ(f.left_eye.x, 0.70f);
  EXPECT_FLOAT_EQ(f.left_eye.y, 0.59f);
  EXPECT_FLOAT_EQ(f.right_eye.x, 0.30f);
  EXPECT_FLOAT_EQ(f.right_eye.y, 0.59f);
  EXPECT_TRUE(f.left_eye_found && f.right_eye_found);
  EXPECT_FLOAT_EQ(f.eye_midpoint.x, 0.5f);
  EXPECT_FLOAT_EQ(f.eye_midpoint.y, 0.59f);
  EXPECT_FLOAT_EQ(f.bottom_left.x, 0.2f);
  EXPECT_FLOAT_EQ(f.bottom_left.y, 0.09f);
  EXPECT_FLOAT_EQ(f.top_right.x, 0.8f);
  EXPECT_FLOAT_EQ(f.top_right.y, 0.89f);
  EXPECT_FLOAT_EQ(f.bottom_right.x, 0.8f);
  EXPECT_FLOAT_EQ(f.bottom_right.y, 0.09f);
  EXPECT_FLOAT_EQ(f.top_left.x, 0.2f);
  EXPECT_FLOAT_EQ(f.top_left.y, 0.89f);
  EXPECT_FLOAT_EQ(f.centre.x, 0.5f);
  EXPECT_FLOAT_EQ(f.centre.y, 0.49f);
  EXPECT_FLOAT_EQ(f.diagonal, 100.0f);
}

// A single eye is mirrored about the box's vertical centre line (x = 0.5).
TEST(RK_FaceLoc, OneEyeIsMirrored) {
  RK_FaceLoc f;
  ASSERT_TRUE(RK_FaceLoc::FromRecord(Record(1, 0), 100, 100, f));
  EXPECT_TRUE(f.left_eye_found);
  EXPECT_FALSE(f.right_eye_found);
  EXPECT_FLOAT_EQ(f.right_eye.x, 0.30f);
  EXPECT_FLOAT_EQ(f.right_eye.y, 0.59f);
  ASSERT_TRUE(RK_FaceLoc::FromRecord(Record(-1, 1), 100, 100, f));
  EXPECT_FALSE(f.left_eye_found);
  EXPECT_TRUE(f.right_eye_found);
  EXPECT_FLOAT_EQ(f.left_eye.x, 0.70f);
  EXPECT_FLOAT_EQ(f.left_eye.y, 0.59f);
}

// Neither eye (no search or nothing found): 0.23 of the box width either
// side of its centre, 0.87 of its height above its bottom edge:
// 0.5 -+ 0.138 and 0.09 + 0.87 * 0.8 = 0.786.
TEST(RK_FaceLoc, NoEyeFallsBackToProportions) {
  for (const std::int32_t flag : {-1, 0}) {
    RK_FaceLoc f;
    ASSERT_TRUE(RK_FaceLoc::FromRecord(Record(flag, flag), 100, 100, f));
    EXPECT_FALSE(f.left_eye_found || f.right_eye_found);
    EXPECT_NEAR(f.right_eye.x, 0.362f, 1e-6);
    EXPECT_NEAR(f.left_eye.x, 0.638f, 1e-6);
    EXPECT_NEAR(f.right_eye.y, 0.786f, 1e-6);
    EXPECT_NEAR(f.left_eye.y, 0.786f, 1e-6);
  }
}

// Every side must lie strictly inside the crop once normalised.
TEST(RK_FaceLoc, FacesOnTheBorderAreRefused) {
  const struct {
    std::int32_t left, top, right, bottom;
    bool accepted;
  } cases[] = {
      {0, 10, 80, 90, false},    // left edge: x = 0
      {20, 10, 100, 90, false},  // right edge: x = 1
      {20, 10, 80, 99, false},   // bottom row: y = 0
      {20, 0, 80, 90, true},     // top row: y = 0.99
      {20, -1, 80, 90, false},   // above the crop: y = 1
      {1, 0, 99, 98, true},
  };
  for (const auto& c : cases) {
    XFaceRecord r = Record(1, 1);
    r.left = c.left;
    r.top = c.top;
    r.right = c.right;
    r.bottom = c.bottom;
    RK_FaceLoc f;
    EXPECT_EQ(RK_FaceLoc::FromRecord(r, 100, 100, f), c.accepted) << c.left << " " << c.top << " " << c.right << " "
                                                                  << c.bottom;
    RK_FaceLocLists lists;
    EXPECT_EQ(lists.Add(r, 100, 100), c.accepted);
    EXPECT_EQ(lists.Best() != nullptr, c.accepted);
  }
}

XFaceRecord Sized(XFaceRecord r, std::int32_t half_side) {
  r.left = 50 - half_side;
  r.right = 50 + half_side;
  r.top = 50 - half_side;
  r.bottom = 50 + half_side;
  return r;
}

// Both eyes beat one eye beats none, whatever the sizes; within a list the
// largest box wins and the earlier of two equal boxes stays first.
TEST(RK_FaceLocLists, PicksTheBestFace) {
  RK_FaceLocLists lists;
  EXPECT_EQ(lists.Best(), nullptr);
  ASSERT_TRUE(lists.Add(Sized(Record(-1, -1), 45), 100, 100));
  EXPECT_FALSE(lists.Best()->left_eye_found);
  ASSERT_TRUE(lists.Add(Sized(Record(1, 0), 40), 100, 100));
  EXPECT_TRUE(lists.Best()->left_eye_found);
  EXPECT_FALSE(lists.Best()->right_eye_found);
  ASSERT_TRUE(lists.Add(Sized(Record(1, 1), 20), 100, 100));
  ASSERT_TRUE(lists.Add(Sized(Record(1, 1), 30), 100, 100));
  EXPECT_FLOAT_EQ(lists.Best()->bottom_left.x, 0.2f);

  XFaceRecord first = Sized(Record(1, 1), 30);
  XFaceRecord second = first;
  second.right_half_eye_x = 60;  // same box, another eye
  RK_FaceLocLists ties;
  ties.Add(first, 100, 100);
  ties.Add(second, 100, 100);
  EXPECT_FLOAT_EQ(ties.Best()->left_eye.x, 0.70f);
  XFaceRecord larger = Sized(Record(1, 1), 31);
  larger.right_half_eye_x = 65;
  ties.Add(larger, 100, 100);
  EXPECT_FLOAT_EQ(ties.Best()->left_eye.x, 0.65f);
}

}  // namespace
