/*
 * Checks that a pose lifter survives being written and read, that damaged records are refused, and
 * that the derived tables hold the right values. The record tests start from a filled fixture
 * lifter, turn it into bytes, damage either the lifter beforehand or the bytes afterwards, and
 * read the result into a fresh lifter. A successful read also rebuilds the derived tables. The
 * table tests skip the record: they fill just the members a table needs and then call its Build
 * method, which must come after the filling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseLifter.h"
#include "tests/pose/lifter_mesh_fixtures.h"
#include "tests/pose/pose_set_fixtures.h"
#include "tests/pose/record_bytes.h"
#include "tests/support/record_checks.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"
#include "tools/writers/pose_set_writers.h"

namespace {

// Uses EXPECT_TRUE because googletest's ASSERT macros need a function that returns void.
RK_PoseLifter FixtureLifter() {
  RK_PoseLifter lifter;
  EXPECT_TRUE(FillPoseLifter(lifter, DefaultFixturePoses(), DefaultFixtureReference()));
  return lifter;
}

// The version decides where the record ends: version 3 stops before the shapes and version 4
// includes them. Tests below use this to cut records at a known field.
std::vector<unsigned char> LifterBytes(const RK_PoseLifter& lifter, std::int32_t version) {
  RK_OutStream out;
  EXPECT_TRUE(rk_write_lifter(out, lifter, version));
  return out.bytes();
}

// Reads a lifter record, capturing both output streams; true on success.
bool ReadsQuietly(const std::vector<unsigned char>& bytes, RK_PoseLifter& lifter) {
  // Googletest allows one capture per stream at a time, so both are collected again before
  // returning, whether or not the read succeeds.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RK_InStream in(bytes.data(), bytes.size());
  // Read returns the stream's address on success and null on failure.
  const bool ok = lifter.Read(in) == &in;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return ok;
}

TEST(PoseLifterRecord, RoundTripsAndBuildsTheDerivedTables) {
  const RK_PoseLifter written = FixtureLifter();
  const std::vector<unsigned char> bytes = RecordBytes(written);
  RK_PoseLifter read;
  ASSERT_TRUE(ReadsBackWhole(bytes, read));
  // Writing the lifter again compares the whole record, including fields that have no check of
  // their own below.
  EXPECT_EQ(RecordBytes(read), bytes);
  EXPECT_EQ(read.version, 4);
  ASSERT_EQ(read.pose_models.count(), 3);
  EXPECT_EQ(read.pose_models[2].value, 5);
  EXPECT_EQ(read.pose_models[1].flag, 1);
  EXPECT_EQ(read.pose_models[2].points3d[7][1].z, FixturePoint3D(2, 7, 1).z);
  // The second shapes are the first ones halved: entry 4 of the reference is 20, so 10 is
  // expected.
  EXPECT_EQ(read.SecondReferenceShape()[4], 10.0f);
  EXPECT_EQ(read.projected_models.count(), 3);
  EXPECT_EQ(read.texture_to_vertex_lists.count(), read.mesh.texture_coords.count());
  EXPECT_EQ(read.vertex_to_texture_lists.count(), read.mesh.vertices.count());
  EXPECT_EQ(read.texture_polygon_map.rows(), 256);
  // Largest components (0, 30): rows -6..6, one column.
  EXPECT_EQ(read.rotation_grid.rows(), 13);
  // The largest component keeps its sign, so the -20 in the third pose adds no columns.
  EXPECT_EQ(read.rotation_grid.cols(), 1);
}

TEST(PoseLifterRecord, EveryTruncationFails) {
  EXPECT_TRUE(FailsOnEveryTruncation<RK_PoseLifter>(RecordBytes(FixtureLifter())));
}

TEST(PoseLifterRecord, VersionsAboveFourReadLikeFour) {
  RK_PoseLifter read;
  ASSERT_TRUE(ReadsBackWhole(LifterBytes(FixtureLifter(), 9), read));
  EXPECT_EQ(read.version, 4);
  // This 9 is the fixture's second image id, not the version number passed above.
  EXPECT_EQ(read.pose_image_ids[1], 9u);
}

// Records that break what the pose index or the grid rely on fail without
// output.
TEST(PoseLifterRecord, RefusesWhatItCannotTrust) {
  struct Case {
    const char* what;
    std::int32_t version;
    void (*spoil)(RK_PoseLifter&);
  };
  // Each change is made after the fixture is filled, so it goes straight into the written record.
  // The first leaves four pose models for three rotations. The last needs its own case because
  // comparisons with NaN are false, so a test for "greater than 360" alone would let it pass.
  const Case cases[] = {
      {"a pose model without a rotation", 4, [](RK_PoseLifter& l) { l.pose_models.append(FixturePoseModel(3, 2)); }},
      {"a rotation beyond 360 degrees", 4, [](RK_PoseLifter& l) { l.rotations[1].y = 1e30f; }},
      {"a rotation that is not a number", 4,
       [](RK_PoseLifter& l) { l.rotations[2].z = std::numeric_limits<float>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    RK_PoseLifter lifter = FixtureLifter();
    c.spoil(lifter);
    RK_PoseLifter read;
    EXPECT_FALSE(ReadsQuietly(LifterBytes(lifter, c.version), read)) << c.what;
  }
}

// The shapes are written from the lifter's accessors, which keep them
// consistent, so the bad records are spliced by hand: the record up to the
// shapes, then hostile shapes.
TEST(PoseLifterRecord, RefusesShapesThatBreakThePoseIndex) {
  const RK_PoseLifter lifter = FixtureLifter();
  RK_OutStream head;
  // Written as version 3 so that the bytes end just before the shapes. The version is the first
  // four bytes, and changing it to 4 makes the reader expect the shapes appended below.
  ASSERT_TRUE(rk_write_lifter(head, lifter, 3));
  std::vector<unsigned char> base = head.bytes();
  const std::int32_t four = 4;
  std::memcpy(base.data(), &four, 4);
  struct Case {
    const char* what;
    std::vector<RK_Vector> shapes;
    RK_Vector reference;
    bool accepted;
  };
  const RK_Vector six = FlatShape({1, 2, 3, 4, 5, 6});
  // The accepted case shows that the splicing itself gives a readable record, so the refusals come
  // from the shapes. Their number must match the three rotations, and each must be exactly as long
  // as the reference, neither 2 nor 6 values against 6 or 4.
  const Case cases[] = {
      {"three shapes as long as the reference", {six, six, six}, six, true},
      {"two shapes for three rotations", {six, six}, six, false},
      {"a shape shorter than the reference", {six, six, FlatShape({1, 2})}, six, false},
      {"a shape longer than the reference", {six, six, six}, FlatShape({1, 2, 3, 4}), false},
  };
  for (const Case& c : cases) {
    RK_OutStream tail;
    RK_List<RK_Vector> shapes;
    for (const RK_Vector& shape : c.shapes) shapes.append(shape);
    // The reader takes the pose shapes, their reference, the second shapes and the second
    // reference, in this order. Both pairs hold the same values here.
    rk_write(tail, shapes);
    rk_write(tail, c.reference);
    rk_write(tail, shapes);
    rk_write(tail, c.reference);
    std::vector<unsigned char> bytes = base;
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    RK_PoseLifter read;
    EXPECT_EQ(ReadsQuietly(bytes, read), c.accepted) << c.what;
  }
}

TEST(PoseLifterRecord, HostileBarycentricCountFailsBeforeAllocating) {
  const RK_PoseLifter lifter = FixtureLifter();
  RK_OutStream out;
  RK_PoseLifter bare;
  bare.mesh = lifter.mesh;
  ASSERT_TRUE(rk_write_lifter(out, bare, 2));
  std::vector<unsigned char> bytes = out.bytes();
  // The barycentric count is the last field of this version-2 record.
  const std::int32_t huge = 0x7fffffff;
  // The lifter has no barycentric tables, so nothing follows the count and it can be replaced in
  // the last four bytes.
  std::memcpy(bytes.data() + bytes.size() - 4, &huge, 4);
  RK_InStream in(bytes.data(), bytes.size());
  RK_PoseLifter read;
  EXPECT_EQ(read.Read(in), nullptr);
  // The read has to stop because the bytes run out, not by first making room for 2147483647
  // tables.
  EXPECT_TRUE(in.ran_short());
}

// Rotation grid of a table whose largest components are (20, 60): rows
// -12..12, columns -4..4, each cell the first nearest rotation to (5j, 5i, 0)
// by a double-precision search.
TEST(PoseLifterTables, RotationGridSpansTheLargestComponents) {
  RK_PoseLifter lifter;
  // Rotation 5 lies outside the columns, which span -20 to 20 degrees, yet it can still win a
  // cell. At row 2, column -4 the target is (-20, 10, 0): rotation 5 is 15 away and rotation 0
  // about 22.4.
  const RK_Vector3D rotations[] = {{0, 0, 0}, {20, 60, 0}, {-20, -60, 0}, {20, 60, 0}, {0, 0, 10}, {-35, 10, 0}};
  for (const RK_Vector3D& r : rotations) lifter.rotations.append(r);
  lifter.BuildRotationGrid();
  const RK_Array2D<unsigned int>& grid = lifter.rotation_grid;
  ASSERT_EQ(grid.first_row(), -12);
  ASSERT_EQ(grid.last_row(), 12);
  ASSERT_EQ(grid.first_col(), -4);
  ASSERT_EQ(grid.last_col(), 4);
  for (std::int32_t i = -12; i <= 12; ++i) {
    for (std::int32_t j = -4; j <= 4; ++j) {
      std::uint32_t best = 0;
      double best_distance = 1e300;
      for (std::uint32_t k = 0; k < 6; ++k) {
        // Columns step the first component and rows the second. The third has no axis but still
        // adds to the distance, so rotation 4 loses to rotation 0 in every cell.
        const double dx = rotations[k].x - 5.0 * j, dy = rotations[k].y - 5.0 * i, dz = rotations[k].z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Strictly less, so a tie keeps the lower index. Rotations 1 and 3 are equal, and cell
        // (12, 4) must hold 1.
        if (d < best_distance) {
          best_distance = d;
          best = k;
        }
      }
      EXPECT_EQ(grid[i][j], best) << "cell " << i << ", " << j;
    }
  }
  EXPECT_EQ(grid[12][4], 1u) << "the first of two equal rotations";
}

TEST(PoseLifterTables, RotationGridBounds) {
  struct Case {
    std::vector<RK_Vector3D> rotations;
    std::int32_t half_rows, half_cols;
  };
  // Half sizes are the largest components divided by 5 and rounded: 12.5 / 5 = 2.5 gives 3 columns
  // a side. A largest first component of -10 is not raised to 0, so the grid is empty although 40
  // would allow rows.
  const Case cases[] = {
      {{}, -1, -1},                       // empty table: no cells
      {{{-10, 40, 0}}, -1, -1},           // negative largest first component
      {{{12.5f, 7.4f, 0}}, 1, 3},         // 2.5 rounds away from zero, 1.48 down
      {{{0, 0, 0}, {-2, -2, 0}}, 0, 0},  // one cell
  };
  for (const Case& c : cases) {
    RK_PoseLifter lifter;
    for (const RK_Vector3D& r : c.rotations) lifter.rotations.append(r);
    lifter.BuildRotationGrid();
    // A half size of -1 marks a case that expects no cells, so there are no bounds to compare.
    if (c.half_rows < 0) {
      EXPECT_TRUE(lifter.rotation_grid.empty());
      continue;
    }
    EXPECT_EQ(lifter.rotation_grid.first_row(), -c.half_rows);
    EXPECT_EQ(lifter.rotation_grid.last_row(), c.half_rows);
    EXPECT_EQ(lifter.rotation_grid.first_col(), -c.half_cols);
    EXPECT_EQ(lifter.rotation_grid.last_col(), c.half_cols);
  }
}

using lifter_mesh_fixture::DoubleRotation;

TEST(PoseLifterTables, ProjectedModelsAreTheRotatedPointsSeenAlongZ) {
  RK_PoseLifter lifter;
  const RK_Vector3D rotation(-20.0f, 35.0f, 10.0f);
  lifter.pose_models.append(FixturePoseModel(1, 3));
  lifter.rotations.append(rotation);
  // The last annotation has one 3-D point for its two 2-D points: its
  // second point keeps the texture position.
  lifter.pose_models[0].points3d[2].clear();
  lifter.pose_models[0].points3d[2].append(FixturePoint3D(1, 2, 0));
  lifter.BuildProjectedModels();
  ASSERT_EQ(lifter.projected_models.count(), 1);
  const RK_AnnoModel2D& projected = lifter.projected_models[0];
  ASSERT_EQ(projected.count(), 3);
  EXPECT_STREQ(projected[1].label.text(), "A1");
  double m[3][3];
  DoubleRotation(rotation, m);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 2; ++j) {
      if (i == 2 && j == 1) {
        // With no 3-D point to rotate, the 2-D position is kept: 0.1 * 3 + 0.01 = 0.31 for pose 1,
        // annotation 2.
        EXPECT_EQ(projected[i][j].x, FixtureTexturePoint(1, 2, 1).x);
        continue;
      }
      const RK_Vector3D p = FixturePoint3D(1, i, j);
      // Only the first two rows of the matrix are used, since looking along z drops the depth. The
      // tolerance covers float results checked against double ones.
      EXPECT_NEAR(projected[i][j].x, m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, 2e-5) << i << ", " << j;
      EXPECT_NEAR(projected[i][j].y, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z, 2e-5) << i << ", " << j;
    }
  }
}

RK_Mesh MapMesh() {
  RK_Mesh mesh;
  for (const RK_Vector2D& t : {RK_Vector2D(0, 0), RK_Vector2D(0.5f, 0), RK_Vector2D(0, 0.5f), RK_Vector2D(0.25f, 0.25f),
                               RK_Vector2D(0.75f, 0.25f), RK_Vector2D(0.75f, 0.75f), RK_Vector2D(0.25f, 0.75f)}) {
    mesh.texture_coords.append(t);
  }
  // The map needs only texture corners, so the vertex index is -1 and the mesh has no vertices.
  // Corners 0 to 2 form the triangle and 3 to 6 the square.
  mesh.polygons.append(MakePolygon({{-1, 0}, {-1, 1}, {-1, 2}}));
  mesh.polygons.append(MakePolygon({{-1, 3}, {-1, 4}, {-1, 5}, {-1, 6}}));
  return mesh;
}

// A triangle (0, 0), (128, 0), (0, 128) in map cells under a square 64..192:
// the square covers what it shares, both span ends included.
TEST(PoseLifterTables, TexturePolygonMapFillsLaterPolygonsOnTop) {
  RK_PoseLifter lifter;
  lifter.mesh = MapMesh();
  lifter.BuildTexturePolygonMap();
  const RK_Array2D<int>& map = lifter.texture_polygon_map;
  ASSERT_EQ(map.rows(), 256);
  ASSERT_EQ(map.cols(), 256);
  struct Cell {
    std::int32_t row, col;
    int expected;
  };
  // Coordinates scale by 256, so 0.25 becomes 64 and -1 means no polygon. The triangle's slanted
  // edge runs where row plus column is 128: (30, 90) is inside and (30, 100) outside. Cell (64,
  // 64) lies on that edge and on the square's corner, and the later polygon 1 wins.
  const Cell cells[] = {{10, 10, 0},  {30, 90, 0},    {90, 30, 0},    {30, 100, -1}, {64, 64, 1},
                        {100, 64, 1}, {100, 192, 1},  {100, 193, -1}, {100, 63, -1}, {150, 150, 1},
                        {200, 200, -1}, {255, 255, -1}, {0, 0, 0},    {220, 30, -1}};
  for (const Cell& c : cells) EXPECT_EQ(map[c.row][c.col], c.expected) << c.row << ", " << c.col;
}

TEST(PoseLifterTables, TexturePolygonMapSurvivesWildCoordinates) {
  RK_PoseLifter lifter;
  lifter.mesh = MapMesh();
  // Corner 1 belongs to the triangle and corner 4 to the square, so each polygon gets one bad
  // coordinate. Converting such floats to an integer is undefined in C++, so the build must deal
  // with them before using them as cell indices.
  lifter.mesh.texture_coords[1] = RK_Vector2D(1e30f, -1e30f);
  lifter.mesh.texture_coords[4].x = std::numeric_limits<float>::quiet_NaN();
  lifter.BuildTexturePolygonMap();
  // With its normal corners the square gives 1 in this cell, as the previous test shows.
  EXPECT_EQ(lifter.texture_polygon_map[150][150], -1) << "the square with a NaN corner is left out";
}

}  // namespace
