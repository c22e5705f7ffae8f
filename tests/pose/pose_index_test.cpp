#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/RK_Transform2D.h"
#include "fit/RK_AnnoModel2D.h"
#include "pose/RK_PoseLifter.h"
#include "tests/pose/pose_set_fixtures.h"

namespace {

const RK_Vector2D kImage(200.0f, 100.0f);

// A fitted model holding the points of a flat pixel shape as fractions of
// kImage, in one used annotation, plus an unused one that must not count.
RK_AnnoModel2D FittedFromPixels(const RK_Vector& pixels) {
  RK_AnnoModel2D fitted;
  RK_Annotation2D& face = fitted.append_slot();
  for (std::int32_t p = 0; p + 1 < pixels.length(); p += 2) {
    face.append(RK_Vector2D(pixels[p] / kImage.x, pixels[p + 1] / kImage.y));
  }
  RK_Annotation2D& ignored = fitted.append_slot();
  ignored.used = false;
  ignored.append(RK_Vector2D(0.9f, 0.9f));
  return fitted;
}

// A lifter holding these pose shapes (each with a frontal rotation).
RK_PoseLifter LifterWith(const std::vector<RK_Vector>& shapes, const RK_Vector& reference) {
  RK_PoseLifter lifter;
  RK_List<RK_Vector> list;
  for (const RK_Vector& shape : shapes) {
    list.append(shape);
    lifter.rotations.append(RK_Vector3D());
  }
  EXPECT_TRUE(lifter.SetShapes(list, reference, RK_List<RK_Vector>(), RK_Vector()));
  return lifter;
}

// p ↦ scale · R(angle) · p + (tx, ty), in double precision.
RK_Vector MovedBySimilarity(const RK_Vector& shape, double scale, double degrees, double tx, double ty) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  RK_Vector moved(shape.length());
  for (std::int32_t p = 0; p + 1 < shape.length(); p += 2) {
    const double x = shape[p], y = shape[p + 1];
    moved[p] = static_cast<float>(scale * (std::cos(a) * x - std::sin(a) * y) + tx);
    moved[p + 1] = static_cast<float>(scale * (std::sin(a) * x + std::cos(a) * y) + ty);
  }
  return moved;
}

// A deformed copy of the reference, aligned back onto it as stored pose
// shapes are.
RK_Vector AlignedPose(const RK_Vector& reference, const RK_Vector& deformation) {
  RK_Vector pose = reference + deformation;
  const RK_Transform2D align(pose, reference);
  for (std::int32_t p = 0; p + 1 < pose.length(); p += 2) {
    const RK_Vector2D q = align.apply(RK_Vector2D(pose[p], pose[p + 1]));
    pose[p] = q.x;
    pose[p + 1] = q.y;
  }
  return pose;
}

TEST(PoseIndex, AFittedPoseMovedByASimilarityFindsThatPose) {
  const RK_Vector reference = FlatShape({60, 40, 140, 40, 100, 70, 75, 90, 125, 90});
  const std::vector<RK_Vector> poses = {
      AlignedPose(reference, FlatShape({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
      AlignedPose(reference, FlatShape({8, 0, 8, 0, 14, 0, 8, 0, 8, 0})),
      AlignedPose(reference, FlatShape({-8, 0, -8, 0, -14, 0, -8, 0, -8, 0})),
      AlignedPose(reference, FlatShape({0, 6, 0, 6, 0, -6, 0, 0, 0, 0})),
  };
  const RK_PoseLifter lifter = LifterWith(poses, reference);
  for (std::size_t k = 0; k < poses.size(); ++k) {
    const RK_Vector seen = MovedBySimilarity(poses[k], 0.7, 25.0, 30.0, -12.0);
    EXPECT_EQ(lifter.PoseIndex(kImage, FittedFromPixels(seen)), k) << "pose " << k;
  }
}

TEST(PoseIndex, EdgeCases) {
  const RK_Vector reference = FlatShape({10, 10, 50, 10, 30, 40});
  const RK_Vector near = FlatShape({10, 10, 50, 10, 30, 41});
  const RK_Vector far = FlatShape({0, 0, 90, 0, 30, 90});
  struct Case {
    const char* what;
    std::vector<RK_Vector> poses;
    RK_Vector reference;
    RK_Vector fitted_pixels;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"no pose shapes", {}, reference, reference, 0},
      {"equal distances: the lower index", {far, near, near}, reference, reference, 1},
      {"the used points are not half the reference", {far, reference}, reference, FlatShape({10, 10, 50, 10}), 0},
      // One point: not moved onto the reference point (0, 0), which would
      // make pose 0 win; pixel positions are compared as they are.
      {"one reference point", {FlatShape({0, 0}), FlatShape({100, 50})}, FlatShape({0, 0}), FlatShape({98, 50}), 1},
      // Length 1 has no point pairs: every sum is 0 and the first pose stays.
      {"reference of length 1", {FlatShape({500}), FlatShape({0})}, FlatShape({0}), RK_Vector(), 0},
  };
  for (const Case& c : cases) {
    const RK_PoseLifter lifter = LifterWith(c.poses, c.reference);
    testing::internal::CaptureStderr();
    EXPECT_EQ(lifter.PoseIndex(kImage, FittedFromPixels(c.fitted_pixels)), c.expected) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
  }
}

TEST(PoseIndex, SetShapesKeepsTheInvariant) {
  RK_PoseLifter lifter = LifterWith({FlatShape({1, 2, 3, 4})}, FlatShape({1, 2, 3, 4}));
  RK_List<RK_Vector> shapes;
  shapes.append(FlatShape({1, 2}));
  EXPECT_FALSE(lifter.SetShapes(shapes, FlatShape({1, 2, 3, 4}), shapes, RK_Vector())) << "shorter than the reference";
  shapes.append(FlatShape({1, 2}));
  EXPECT_FALSE(lifter.SetShapes(shapes, FlatShape({5, 6}), shapes, RK_Vector())) << "two shapes, one rotation";
  EXPECT_EQ(lifter.ReferenceShape().length(), 4);
  EXPECT_EQ(lifter.PoseShapes().count(), 1);
}

}  // namespace
