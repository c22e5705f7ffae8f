/*
 * Checks what a small fixture mesh derives from its polygons and features, how it is whitened and
 * copied, and the corner limit of a polygon. Each mesh test builds its own TinyMesh, so no state
 * passes between tests. TinyMesh returns with its box already computed, and some tests rely on
 * that by reading the box without calling ComputeBox. A test that changes visibility has to call
 * ComputeBox again before the box reflects it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pose/RK_Mesh.h"
#include "tests/pose/mesh_fixtures.h"

namespace {

using Lists = std::vector<std::vector<unsigned int>>;

// An empty inner list stays as an empty vector, so a comparison checks the number of lists as well
// as their contents and order.
Lists ToVectors(const RK_IndexLists& lists) {
  Lists out(static_cast<std::size_t>(lists.count()));
  for (std::int32_t i = 0; i < lists.count(); ++i) {
    for (std::int32_t j = 0; j < lists[i].count(); ++j) out[static_cast<std::size_t>(i)].push_back(lists[i][j]);
  }
  return out;
}

void ExpectVector(const RK_Vector3D& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void ExpectColour(const RK_Vector& colour, float r, float g, float b, float a) {
  // Asserted before indexing. ASSERT_EQ returns only from this helper, so the calling test goes
  // on.
  ASSERT_EQ(colour.length(), 4);
  EXPECT_FLOAT_EQ(colour[0], r);
  EXPECT_FLOAT_EQ(colour[1], g);
  EXPECT_FLOAT_EQ(colour[2], b);
  EXPECT_FLOAT_EQ(colour[3], a);
}

// The lists worked out by hand from the corner table in mesh_fixtures.h. They
// show a one-corner polygon making its vertex its own neighbour (5), a
// two-corner polygon adding its other vertex once (4 and 5), the edge v1-v2
// shared by two polygons counted once, and corners with index -1 adding
// nothing.
TEST(MeshLists, EachBuilderMatchesTheCornerTable) {
  const RK_Mesh mesh = TinyMesh(false);
  struct Case {
    const char* what;
    void (RK_Mesh::*build)(RK_IndexLists&) const;
    Lists expected;
  };
  // The last two tables are inverses: vertex 4 lists {0, 2} because texture points 0 and 2 both
  // list vertex 4. Order counts too: vertex 0 must give 2, 1, 3, not a sorted list.
  const Case cases[] = {
      {"neighbours", &RK_Mesh::NeighbourLists, {{2, 1, 3}, {0, 2, 3}, {1, 0, 4}, {1, 4, 0}, {3, 2, 5}, {5, 4}}},
      {"texture to vertex", &RK_Mesh::TextureToVertexLists, {{0, 4}, {1}, {2, 4}, {3, 5}}},
      {"vertex to texture", &RK_Mesh::VertexToTextureLists, {{0}, {1}, {2}, {3}, {0, 2}, {3}}},
  };
  for (const Case& c : cases) {
    RK_IndexLists lists;
    // Whatever the output held before is dropped.
    lists.append_slot().append(77);
    (mesh.*c.build)(lists);
    EXPECT_EQ(ToVectors(lists), c.expected) << c.what;
  }
}

TEST(MeshLists, MeshWithoutPolygonsGivesOneEmptyListPerElement) {
  RK_Mesh mesh = TinyMesh(false);
  mesh.polygons.clear();
  RK_IndexLists lists;
  mesh.NeighbourLists(lists);
  EXPECT_EQ(ToVectors(lists), Lists(6));
  // The output is used again, so it must shrink from 6 lists, one per vertex, to 4, one per
  // texture point.
  mesh.TextureToVertexLists(lists);
  EXPECT_EQ(ToVectors(lists), Lists(4));
}

TEST(MeshBox, CoversOnlyTheVerticesOfVisibleFeatures) {
  const RK_Mesh mesh = TinyMesh(false);
  ExpectVector(mesh.box_min, 0, 0, -1);
  ExpectVector(mesh.box_max, 2, 2, 1);
  // Extent is maximum minus minimum, so z gives 1 - (-1) = 2, while the centre below is the
  // midpoint, 0 in z.
  ExpectVector(mesh.box_extent, 2, 2, 2);
  ExpectVector(mesh.box_centre, 1, 1, 0);
}

TEST(MeshBox, WithoutVisibleFeaturesKeepsTheStartingValues) {
  RK_Mesh mesh = TinyMesh(false);
  mesh.features[0].visible = 0;
  mesh.ComputeBox();
  const float big = RK_Mesh::kBoxStart;
  // The minimum starts high and the maximum low, so a first vertex would replace both. With none
  // taken the box stays inside out, and the two ends cancel to a centre of 0.
  ExpectVector(mesh.box_min, big, big, big);
  ExpectVector(mesh.box_max, -big, -big, -big);
  ExpectVector(mesh.box_centre, 0, 0, 0);
}

TEST(MeshBox, WithoutVerticesLeavesTheBoxAlone) {
  RK_Mesh mesh = TinyMesh(false);
  mesh.vertices.clear();
  mesh.polygons.clear();
  mesh.features.clear();
  mesh.ComputeBox();
  // These are the values from TinyMesh: without vertices the old box is kept, not reset to the
  // starting values.
  ExpectVector(mesh.box_min, 0, 0, -1);
  ExpectVector(mesh.box_max, 2, 2, 1);
}

TEST(MeshBox, AnyNonZeroVisibleByteCounts) {
  RK_Mesh mesh = TinyMesh(false);
  // Feature 1 is hidden in TinyMesh. Showing it moves the maximum from (2, 2, 1) to (9, 9, 9).
  mesh.features[1].visible = 2;
  mesh.ComputeBox();
  ExpectVector(mesh.box_max, 9, 9, 9);
}

TEST(MeshWhiten, GivesEveryFeatureTheWhiteMaterial) {
  RK_Mesh mesh = TinyMesh(false);
  // Set to values that differ from the white material, so the checks show that Whiten overwrites
  // them. The version is the exception and must survive.
  mesh.features[0].material.version = 5;
  mesh.features[0].material.second_scalar = 0.25f;
  mesh.features[0].material.fourth_colour.fill(0.0f);
  mesh.Whiten();
  for (std::int32_t f = 0; f < mesh.features.count(); ++f) {
    const RK_Material& m = mesh.features[f].material;
    for (const RK_Vector* colour : {&m.first_colour, &m.second_colour, &m.third_colour}) {
      ExpectColour(*colour, 1, 1, 1, 1);
    }
    EXPECT_EQ(m.first_scalar, 0.0f);
    EXPECT_EQ(m.second_scalar, 1.0f);
    EXPECT_EQ(std::vector<int>(m.flags, m.flags + 4), std::vector<int>({1, 0, 0, 1}));
    EXPECT_EQ(m.number, 1);
    EXPECT_EQ(m.flag, 0);
    ExpectColour(m.fourth_colour, 0.7f, 0.1f, 0.25f, 1);
    ExpectVector(m.vector, 1, 1, 1);
  }
  EXPECT_EQ(mesh.features[0].material.version, 5);
}

TEST(MeshCopy, CopiesEveryMemberDeeply) {
  RK_Mesh original = TinyMesh(true);
  const RK_Mesh copy = original;
  // Each change reaches separately held data, some of it nested, such as a colour inside a
  // feature's material. A buffer shared with the copy would show the new value there.
  original.vertices[0].x = 42;
  original.features[0].append(4);
  original.features[0].material.first_colour[0] = 0.5f;
  original.texture[0][0] = RK_Colour(1, 1, 1, 1);
  original.polygons[0].corners[0].vertex = 3;
  EXPECT_EQ(copy.vertices[0].x, 0.0f);
  EXPECT_EQ(copy.features[0].count(), 2);
  EXPECT_FLOAT_EQ(copy.features[0].material.first_colour[0], 0.321568f);
  EXPECT_EQ(copy.texture[0][0], TinyTexture()[0][0]);
  EXPECT_EQ(copy.polygons[0].corners[0].vertex, 0);
  EXPECT_STREQ(copy.name.text(), "tiny head");
  EXPECT_EQ(copy.has_texture, 1);
  ExpectVector(copy.box_max, 2, 2, 1);
}

TEST(Polygon, HoldsAtMostFiveCorners) {
  RK_Polygon polygon;
  for (int k = 0; k < RK_Polygon::kMaxCorners; ++k) EXPECT_TRUE(polygon.add(RK_PolyVert(k, 0, k)));
  EXPECT_FALSE(polygon.add(RK_PolyVert(9, 9, 9)));
  EXPECT_EQ(polygon.count, 5);
  EXPECT_EQ(polygon.type_id(), RK_TYPE_POLYGON);
}

}  // namespace
