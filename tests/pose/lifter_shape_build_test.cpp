/*
 * Checks what a load derives from an old lifter record: pose shapes for versions 2 and 3, and
 * barycentric tables as well for version 1. The tests fill a lifter from the grid-mesh fixture,
 * turn it into bytes with LifterBytes and read those into a fresh lifter, in general through
 * ReadPrinting, which also returns what the load printed. The printed text shows which derivations
 * ran, while shapes and tables are compared with values computed here or by IndependentShapes. The
 * last tests feed truncated and oversized records, which the read has to refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseLifter.h"
#include "tests/pose/independent_pose_shapes.h"
#include "tests/pose/lifter_mesh_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/pose_set_writers.h"

namespace {

using namespace lifter_mesh_fixture;

// A failed write is recorded with EXPECT_TRUE, as ASSERT_TRUE does not compile in a function that
// returns a value; the bytes written so far are still returned.
std::vector<unsigned char> LifterBytes(const RK_PoseLifter& lifter, std::int32_t version) {
  RK_OutStream out;
  EXPECT_TRUE(rk_write_lifter(out, lifter, version));
  return out.bytes();
}

struct Printed {
  bool ok;
  std::string out, err;
};

// ok needs Read to hand back the stream itself and to leave no byte unread. Both captures are
// ended before returning, because gtest allows one capture per stream at a time and the next call
// starts new ones.
Printed ReadPrinting(const std::vector<unsigned char>& bytes, RK_PoseLifter& lifter) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RK_InStream in(bytes.data(), bytes.size());
  const bool ok = lifter.Read(in) == &in && in.remaining() == 0;
  return {ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// An on-mesh lifter with barycentric tables for its rotations (version-3
// records then only build the pose shapes).
RK_PoseLifter OnMeshLifter(const std::vector<RK_Vector3D>& rotations) {
  RK_PoseLifter lifter;
  FillOnMeshLifter(lifter, rotations);
  // The arguments are the first and last index, so three rotations give tables 0 to 2.
  lifter.barycentric_tables.resize(0, static_cast<std::int32_t>(rotations.size()) - 1);
  return lifter;
}

TEST(LifterShapeBuild, VersionThreePrintsOneProgressLinePerPose) {
  const RK_PoseLifter lifter = OnMeshLifter({{0, 0, 0}, {-20.5f, 59.5f, 0}, {10, -30, 5}});
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(lifter, 3), read);
  ASSERT_TRUE(printed.ok);
  // Angles are printed y first, then x, rounded to whole degrees with halves away from zero: 59.5
  // gives 60 and -20.5 gives -21. The z angle of the third pose does not appear.
  EXPECT_EQ(printed.out,
            "Building corresponding posit lists:...\n"
            "1|3) Y0_X0          \r"
            "2|3) Y60_X-21          \r"
            "3|3) Y-30_X10          \r");
  EXPECT_EQ(printed.err, "");
  // The record was written as version 3, but the loaded lifter counts as version 4.
  EXPECT_EQ(read.version, 4);
  ASSERT_EQ(read.PoseShapes().count(), 3);
  // make_face_x keeps seven annotations: 90 points; reduce_to_face_x 50.
  EXPECT_EQ(read.ReferenceShape().length(), 180);
  EXPECT_EQ(read.SecondReferenceShape().length(), 100);
  EXPECT_EQ(read.SecondPoseShapes()[2].length(), 100);
}

TEST(LifterShapeBuild, VersionOneRebuildsTheBarycentricTables) {
  const std::vector<RK_Vector3D> rotations = {{0, 0, 0}, {0, 30, 0}};
  RK_PoseLifter lifter;
  FillOnMeshLifter(lifter, rotations);
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(lifter, 1), read);
  ASSERT_TRUE(printed.ok);
  // Table progress goes to stderr, whereas shape progress goes to stdout.
  EXPECT_EQ(printed.err,
            "1|2 Building barys for rotation: (0.,0.,0.)\n"
            "2|2 Building barys for rotation: (0.,30.,0.)\n");
  ASSERT_EQ(read.barycentric_tables.count(), 2u);
  // Each vertex is the weighted sum of its triangle's turned landmarks; the
  // face covers the middle of the grid, so a vertex there lies inside one
  // (weights in [0, 1] adding up to 1) and is reproduced.
  const RK_Matrix m = MatrixFromAngles(rotations[1]);
  // A table's triangle indexes the landmarks of all annotations as one run, so they are collected
  // in that order, already turned by the pose's rotation.
  RK_List<RK_Vector3D> landmarks;
  for (std::int32_t i = 0; i < read.pose_models[1].points3d.count(); ++i) {
    for (std::int32_t j = 0; j < read.pose_models[1].points3d[i].count(); ++j) {
      landmarks.append(m * read.pose_models[1].points3d[i][j]);
    }
  }
  // Vertex rows are 13 wide, so this is 6 * 13 + 6 = 84, the vertex at texture position (0.5,
  // 0.5).
  const std::int32_t middle = (kGridCells / 2) * (kGridCells + 1) + kGridCells / 2;
  const RK_Barys& entry = read.barycentric_tables[1][middle];
  EXPECT_NEAR(entry.weight[0] + entry.weight[1] + entry.weight[2], 1.0f, 1e-4f);
  RK_Vector3D rebuilt(0, 0, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(entry.weight[c], 0.0f);
    const RK_Vector3D& l = landmarks[entry.triangle.index[c]];
    // z stays 0 because the weights reproduce a vertex only in the x-y plane; the landmark
    // triangle may pass in front of or behind it.
    rebuilt = rebuilt + RK_Vector3D(entry.weight[c] * l.x, entry.weight[c] * l.y, 0.0f);
  }
  const RK_Vector3D vertex = m * read.mesh.vertices[middle];
  EXPECT_NEAR(rebuilt.x, vertex.x, 1e-4f);
  EXPECT_NEAR(rebuilt.y, vertex.y, 1e-4f);
  ASSERT_EQ(read.pose_image_ids.count(), 0);
}

// The shapes built at load against an independent computation in double
// precision (tests/pose/independent_pose_shapes.h).
TEST(LifterShapeBuild, ShapesAgreeWithAnIndependentProjection) {
  // The frontal pose is second on purpose of the check below: a load that took pose 0 as its
  // reference would not match Shape(1).
  const std::vector<RK_Vector3D> rotations = {{0, 30, 0}, {0, 0, 0}, {20, -30, 5}, {-15, 10, -8}};
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(OnMeshLifter(rotations), 2), read);
  ASSERT_TRUE(printed.ok);
  // Keeps a reference to read and measures its mesh at once, so read must be loaded before this
  // line and outlive the object.
  const IndependentShapes independent(read);
  const std::vector<double> reference = independent.Shape(1, RK_Vector3D(0, 0, 0));
  ASSERT_EQ(static_cast<std::size_t>(read.ReferenceShape().length()), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    ASSERT_NEAR(read.ReferenceShape()[static_cast<std::int32_t>(i)], reference[i], 0.01) << i;
  }
  for (std::int32_t k = 0; k < 4; ++k) {
    // Each pose is aligned to the reference before comparing, as the stored shapes are; for pose 1
    // this changes nothing beyond rounding.
    const std::vector<double> expected =
        IndependentShapes::Aligned(independent.Shape(k, rotations[static_cast<std::size_t>(k)]), reference);
    const RK_Vector& built = read.PoseShapes()[k];
    ASSERT_EQ(static_cast<std::size_t>(built.length()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(built[static_cast<std::int32_t>(i)], expected[i], 0.01) << "pose " << k << " value " << i;
    }
  }
  // The pose index of a face seen as pose 2 is 2.
  RK_AnnoModel2D seen = read.pose_models[2];
  // Must precede unflatten: the stored shape holds only the points make_face_x keeps, not those of
  // the full model.
  seen.make_face_x();
  seen.unflatten(RK_Vector2D(512, 512), read.PoseShapes()[2], true);
  EXPECT_EQ(read.PoseIndex(RK_Vector2D(512, 512), seen), 2u);
}

// The built shapes are those a version-4 record would store: writing the
// lifter back as version 4 reads the same shapes without building.
TEST(LifterShapeBuild, BuiltShapesRoundTripAsVersionFour) {
  RK_PoseLifter built;
  ASSERT_TRUE(ReadPrinting(LifterBytes(OnMeshLifter({{0, 0, 0}, {0, 25, 0}}), 3), built).ok);
  RK_PoseLifter stored;
  const Printed printed = ReadPrinting(LifterBytes(built, 4), stored);
  ASSERT_TRUE(printed.ok);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "");
  ASSERT_EQ(stored.PoseShapes().count(), 2);
  // Equality is exact because stored values are read back, not computed again.
  for (std::int32_t i = 0; i < stored.ReferenceShape().length(); ++i) {
    EXPECT_EQ(stored.PoseShapes()[1][i], built.PoseShapes()[1][i]);
  }
}

TEST(LifterShapeBuild, EveryTruncationOfAnOldRecordFails) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The result is kept and checked only after both captures end, so that a failure message is not
  // swallowed with the progress text.
  const bool fails = FailsOnEveryTruncation<RK_PoseLifter>(LifterBytes(OnMeshLifter({{0, 0, 0}, {10, 20, 0}}), 1));
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fails);
}

// A record whose derivations would cost too much is refused before they
// start: many poses over a large mesh (tables), or many landmarks (work).
TEST(LifterShapeBuild, RefusesDerivationsBeyondTheLimits) {
  const std::int32_t poses = 300;
  RK_PoseLifter many_vertices = OnMeshLifter(std::vector<RK_Vector3D>(poses, RK_Vector3D(0, 0, 0)));
  // Starts at 169 vertices and stops at the first count whose product with 300 poses exceeds the
  // limit. The product is taken in 64 bits so that it cannot wrap. No polygon uses the added
  // vertices, so the indices stay valid.
  while (static_cast<std::int64_t>(many_vertices.mesh.vertices.count()) * poses <= RK_PoseLifter::kMaxBarycentricEntries) {
    many_vertices.mesh.vertices.append(RK_Vector3D(0, 0, 0));
  }
  RK_PoseLifter many_landmarks = OnMeshLifter({{0, 0, 0}, {0, 10, 0}});
  RK_AnnoModel2D3D& pose = many_landmarks.pose_models[1];
  // The 2-D and 3-D lists grow together, since each landmark needs an entry in both.
  for (std::int32_t j = 0; j < 4000; ++j) {
    pose[0].append(RK_Vector2D(0.5f, 0.5f));
    pose.points3d[0].append(RK_Vector3D(0, 0, 0));
  }
  const RK_PoseLifter* refused[] = {&many_vertices, &many_landmarks};
  for (const RK_PoseLifter* lifter : refused) {
    RK_PoseLifter read;
    const Printed printed = ReadPrinting(LifterBytes(*lifter, 1), read);
    EXPECT_FALSE(printed.ok);
    // Empty output shows that the refusal came before the first progress line.
    EXPECT_EQ(printed.out + printed.err, "") << "refused before any derivation";
  }
}

}  // namespace
