/*
 * Checks the binary record of a mesh and of its parts: polygons, features and materials. Meshes
 * from the TinyMesh fixture are written, read back and compared field by field through the
 * ExpectSame helpers, which build on one another from vectors up to the whole mesh. One record is
 * laid out by hand, so that an error shared by writer and reader cannot hide. The remaining tests
 * damage records by cutting them short, spoiling indices or counts, or adding an image that does
 * not read, and expect a null result from the read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "pose/RK_Mesh.h"
#include "tests/pose/mesh_fixtures.h"
#include "tests/pose/record_bytes.h"
#include "tests/support/record_checks.h"
#include "tools/writers/core_writers.h"
#include "tools/writers/image_writers.h"
#include "tools/writers/mesh_writers.h"
#include "tools/writers/numeric_writers.h"

namespace {

// The length is asserted first because the loop indexes both vectors by it. A failed ASSERT leaves
// only this helper, so the calling test carries on with its other checks.
void ExpectSameVectors(const RK_Vector& read, const RK_Vector& written) {
  ASSERT_EQ(read.length(), written.length());
  for (std::int32_t i = 0; i < read.length(); ++i) EXPECT_EQ(read[i], written[i]);
}

void ExpectSame3D(const RK_Vector3D& read, const RK_Vector3D& written) {
  EXPECT_EQ(read.x, written.x);
  EXPECT_EQ(read.y, written.y);
  EXPECT_EQ(read.z, written.z);
}

// Floats are compared exactly here and in the other helpers: a round trip copies the values and
// has no reason to round them.
void ExpectSameMaterial(const RK_Material& read, const RK_Material& written) {
  EXPECT_EQ(read.version, written.version);
  ExpectSameVectors(read.first_colour, written.first_colour);
  ExpectSameVectors(read.second_colour, written.second_colour);
  ExpectSameVectors(read.third_colour, written.third_colour);
  ExpectSameVectors(read.fourth_colour, written.fourth_colour);
  EXPECT_EQ(read.first_scalar, written.first_scalar);
  EXPECT_EQ(read.second_scalar, written.second_scalar);
  EXPECT_EQ(0, std::memcmp(read.flags, written.flags, sizeof read.flags));
  EXPECT_EQ(read.number, written.number);
  EXPECT_EQ(read.flag, written.flag);
  ExpectSame3D(read.vector, written.vector);
}

// The label is compared by its text, not by pointer. The feature itself is the list of its polygon
// indices, hence count() and the index operator on it.
void ExpectSameFeature(const RK_Feature& read, const RK_Feature& written) {
  EXPECT_EQ(read.number, written.number);
  EXPECT_STREQ(read.label.text(), written.label.text());
  EXPECT_EQ(read.visible, written.visible);
  ExpectSameMaterial(read.material, written.material);
  ASSERT_EQ(read.count(), written.count());
  for (std::int32_t i = 0; i < read.count(); ++i) EXPECT_EQ(read[i], written[i]);
}

// Only the first count corners are compared; slots of the corner array beyond that are not part of
// the polygon's value.
void ExpectSamePolygon(const RK_Polygon& read, const RK_Polygon& written) {
  ASSERT_EQ(read.count, written.count);
  for (std::int32_t k = 0; k < read.count; ++k) {
    EXPECT_EQ(read.corners[k].vertex, written.corners[k].vertex);
    EXPECT_EQ(read.corners[k].second, written.corners[k].second);
    EXPECT_EQ(read.corners[k].texture, written.corners[k].texture);
  }
}

// Every list's count is asserted before its elements are compared, so a short list ends the
// comparison instead of being indexed past its end.
void ExpectSameMesh(const RK_Mesh& read, const RK_Mesh& written) {
  EXPECT_EQ(read.version, written.version);
  EXPECT_STREQ(read.name.text(), written.name.text());
  ASSERT_EQ(read.vertices.count(), written.vertices.count());
  for (std::int32_t i = 0; i < read.vertices.count(); ++i) ExpectSame3D(read.vertices[i], written.vertices[i]);
  ASSERT_EQ(read.second_vectors.count(), written.second_vectors.count());
  for (std::int32_t i = 0; i < read.second_vectors.count(); ++i) {
    ExpectSame3D(read.second_vectors[i], written.second_vectors[i]);
  }
  ASSERT_EQ(read.texture_coords.count(), written.texture_coords.count());
  for (std::int32_t i = 0; i < read.texture_coords.count(); ++i) {
    EXPECT_EQ(read.texture_coords[i].x, written.texture_coords[i].x);
    EXPECT_EQ(read.texture_coords[i].y, written.texture_coords[i].y);
  }
  ASSERT_EQ(read.polygons.count(), written.polygons.count());
  for (std::int32_t i = 0; i < read.polygons.count(); ++i) ExpectSamePolygon(read.polygons[i], written.polygons[i]);
  ASSERT_EQ(read.features.count(), written.features.count());
  for (std::int32_t i = 0; i < read.features.count(); ++i) ExpectSameFeature(read.features[i], written.features[i]);
  EXPECT_EQ(read.has_texture, written.has_texture);
  ASSERT_EQ(read.texture.count(), written.texture.count());
  // Compares the pixels as one flat block; with no texture the count is 0 and the loop does not
  // run.
  for (std::uint32_t i = 0; i < read.texture.count(); ++i) EXPECT_EQ(read.texture.block()[i], written.texture.block()[i]);
  // The box is not a field of the record, so these two lines check that the read computes it again
  // from the vertices its visible features reach.
  ExpectSame3D(read.box_min, written.box_min);
  ExpectSame3D(read.box_max, written.box_max);
}

TEST(MeshRecord, RoundTripsWithAndWithoutTexture) {
  for (bool with_texture : {false, true}) {
    const RK_Mesh written = TinyMesh(with_texture);
    RK_Mesh read;
    ASSERT_TRUE(ReadsBackWhole(RecordBytes(written), read)) << with_texture;
    ExpectSameMesh(read, written);
    // Guards against both images being empty, which the comparison above would accept: the
    // fixture's texture has 2 rows.
    EXPECT_EQ(read.texture.rows(), with_texture ? 2 : 0);
  }
}

// A record laid out field by field here, not by the mesh writer: the second
// vector list before the texture coordinates, the material's own order, and
// with has-texture 0 no image record, so the next record follows at once.
TEST(MeshRecord, ReadsTheFieldsInFileOrder) {
  RK_OutStream out;
  out.write_value(std::int32_t{4});
  rk_write(out, RK_String("m"));
  // The count is the number of vectors, not of floats: 1 goes with three values for a 3-D list, 2
  // with four values for the texture coordinates.
  const auto list = [&out](std::int32_t count, std::initializer_list<float> values) {
    out.write_value(count);
    for (float v : values) out.write_value(v);
  };
  list(1, {2, 3, 4});                    // vertices
  list(1, {-1, -2, -3});                 // second vector list
  list(2, {0.25f, 0.5f, 0.75f, 1.0f});   // texture coordinates
  // After the two counts each corner is vertex, second, texture: (0, 7, 1) and (0, 8, -1). With
  // one vertex and two texture coordinates, 0 and 1 are the last valid indices, so the range check
  // passes.
  for (std::int32_t v : {1, 2, 0, 7, 1, 0, 8, -1}) out.write_value(v);               // 1 polygon of 2 corners
  for (std::int32_t v : {1, 9}) out.write_value(v);                                  // 1 feature, number 9
  // The visible flag is one byte and comes between the feature's number and its label.
  out.write_value(std::uint8_t{0});
  rk_write(out, RK_String("F"));
  // The material starts here with its version, then its two scalars.
  out.write_value(std::int32_t{2});
  out.write_value(3.5f);
  out.write_value(4.5f);
  // Five single bytes: the first four are the flags array 0, 1, 1, 0 and the fifth is the separate
  // flag, 1.
  for (std::uint8_t b : {0, 1, 1, 0, 1}) out.write_value(b);
  out.write_value(std::int32_t{6});
  // The colours follow in order from first to fourth, each a vector record of its own; a different
  // level for each one reveals a swap.
  for (float level : {0.1f, 0.2f, 0.3f, 0.4f}) {
    RK_Vector colour(4);
    colour.fill(level);
    rk_write(out, colour);
  }
  for (float v : {7.0f, 8.0f, 9.0f}) out.write_value(v);
  // The feature ends with its index count, 1, and then the index of polygon 0.
  for (std::int32_t v : {1, 0}) out.write_value(v);  // polygon indices: 0
  out.write_value(std::uint8_t{0});
  const std::int32_t next_record = 0x12345678;
  out.write_value(next_record);

  RK_Mesh mesh;
  RK_InStream in(out.bytes().data(), out.size());
  ASSERT_EQ(mesh.Read(in), &in);
  // The four bytes left are next_record; a read that looked for an image after has-texture 0 would
  // have eaten into them.
  EXPECT_EQ(in.remaining(), 4u);
  std::int32_t after = 0;
  ASSERT_TRUE(in.read_value(after));
  EXPECT_EQ(after, next_record);

  EXPECT_EQ(mesh.version, 4);
  ExpectSame3D(mesh.vertices[0], RK_Vector3D(2, 3, 4));
  ExpectSame3D(mesh.second_vectors[0], RK_Vector3D(-1, -2, -3));
  ASSERT_EQ(mesh.texture_coords.count(), 2);
  EXPECT_EQ(mesh.texture_coords[1].y, 1.0f);
  ASSERT_EQ(mesh.polygons[0].count, 2);
  EXPECT_EQ(mesh.polygons[0].corners[1].second, 8);
  EXPECT_EQ(mesh.polygons[0].corners[1].texture, -1);
  const RK_Feature& feature = mesh.features[0];
  EXPECT_EQ(feature.number, 9);
  EXPECT_EQ(feature.visible, 0);
  EXPECT_STREQ(feature.label.text(), "F");
  const RK_Material& m = feature.material;
  EXPECT_EQ(m.version, 2);
  EXPECT_EQ(m.first_scalar, 3.5f);
  EXPECT_EQ(m.second_scalar, 4.5f);
  EXPECT_EQ(std::vector<int>(m.flags, m.flags + 4), std::vector<int>({0, 1, 1, 0}));
  EXPECT_EQ(m.flag, 1);
  EXPECT_EQ(m.number, 6);
  // One component per colour is enough, because fill gave all four the same level.
  EXPECT_FLOAT_EQ(m.first_colour[0], 0.1f);
  EXPECT_FLOAT_EQ(m.second_colour[1], 0.2f);
  EXPECT_FLOAT_EQ(m.third_colour[2], 0.3f);
  EXPECT_FLOAT_EQ(m.fourth_colour[3], 0.4f);
  ExpectSame3D(m.vector, RK_Vector3D(7, 8, 9));
  ASSERT_EQ(feature.count(), 1);
  EXPECT_EQ(mesh.has_texture, 0);
  EXPECT_TRUE(mesh.texture.empty());
  // The only feature is invisible: the box keeps its starting values.
  EXPECT_EQ(mesh.box_min.x, RK_Mesh::kBoxStart);
  EXPECT_EQ(mesh.box_max.z, -RK_Mesh::kBoxStart);
}

TEST(MeshRecord, EveryTruncationFails) {
  const RK_Mesh mesh = TinyMesh(true);
  // Both forms are needed since the record ends differently: with a texture the cuts also fall
  // inside the image, without one the last cut removes the has-texture byte.
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Mesh>(RecordBytes(mesh)));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Mesh>(RecordBytes(TinyMesh(false))));
  // Polygon 4 has five corners, the largest count a polygon record may hold.
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Polygon>(RecordBytes(mesh.polygons[4])));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Feature>(RecordBytes(mesh.features[0])));
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Material>(RecordBytes(mesh.features[0].material)));
}

// The count is checked against the corners a polygon can store, not just against the data left:
// the six-corner case has all its bytes and must still fail.
TEST(PolygonRecord, CornerCountsOutsideZeroToFiveFail) {
  struct Case {
    std::int32_t count;
    bool reads;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{5, true}, Case{6, false}, Case{-1, false},
                        Case{0x7fffffff, false}}) {
    RK_OutStream out;
    out.write_value(c.count);
    // Enough corners for the six-corner case, whatever the count says.
    for (std::int32_t k = 0; k < 6 * 3; ++k) out.write_value(k);
    RK_Polygon polygon;
    RK_InStream in(out.bytes().data(), out.size());
    EXPECT_EQ(polygon.read(in) != nullptr, c.reads) << c.count;
    if (c.reads) {
      EXPECT_EQ(polygon.count, c.count);
    }
  }
}

// Indices are checked once the whole mesh is read; -1 ("none") and the last
// valid index pass (the fixture uses both), the first invalid one fails.
TEST(MeshRecord, OutOfRangeIndicesFail) {
  struct Case {
    const char* what;
    std::function<void(RK_Mesh&)> spoil;
  };
  // TinyMesh has 6 vertices, 4 texture coordinates and 5 polygons, so 6, 4 and 5 are the first
  // invalid indices. Feature indices are unsigned: 0xffffffff has the bits of -1 but must not pass
  // as "none". Clearing the vertices leaves even index 0 out of range.
  const Case cases[] = {
      {"vertex index = vertex count", [](RK_Mesh& m) { m.polygons[1].corners[2].vertex = 6; }},
      {"largest vertex index", [](RK_Mesh& m) { m.polygons[2].corners[0].vertex = 0x7fffffff; }},
      {"texture index = coordinate count", [](RK_Mesh& m) { m.polygons[4].corners[4].texture = 4; }},
      {"feature polygon index = polygon count", [](RK_Mesh& m) { m.features[1][2] = 5; }},
      {"largest feature polygon index", [](RK_Mesh& m) { m.features[0][0] = 0xffffffffu; }},
      {"index into emptied vertex list", [](RK_Mesh& m) { m.vertices.clear(); }},
  };
  for (const Case& c : cases) {
    // A fresh mesh for each case, so that exactly one thing is wrong with it.
    RK_Mesh spoiled = TinyMesh(false);
    c.spoil(spoiled);
    // The check is tried directly and then through Read, which shows that the read really applies
    // it to an otherwise well-formed record.
    EXPECT_FALSE(spoiled.IndicesInRange()) << c.what;
    const std::vector<unsigned char> bytes = RecordBytes(spoiled);
    RK_Mesh read;
    RK_InStream in(bytes.data(), bytes.size());
    EXPECT_EQ(read.Read(in), nullptr) << c.what;
  }
  EXPECT_TRUE(TinyMesh(false).IndicesInRange());
}

// An empty mesh record whose list counts are given, for counts the data
// cannot hold: each must fail before anything is allocated for it.
std::vector<unsigned char> EmptyMeshWithCounts(const std::int32_t (&counts)[5]) {
  // The counts can stand one after another because an empty list has no data between its count and
  // the next one. The final byte is has-texture 0.
  RK_OutStream out;
  out.write_value(std::int32_t{1});
  rk_write(out, RK_String("hostile"));
  for (std::int32_t count : counts) out.write_value(count);
  out.write_value(std::uint8_t{0});
  return out.bytes();
}

TEST(MeshRecord, HostileCountsFailBeforeAllocating) {
  const char* lists[5] = {"vertices", "second vectors", "texture coordinates", "polygons", "features"};
  for (int list = 0; list < 5; ++list) {
    // One count is spoiled at a time. At 12 bytes per 3-D vector, 0x10000000 of them come to
    // 3221225472 bytes, more than a signed 32-bit size can hold; -1 tests the sign.
    for (std::int32_t hostile : {0x7fffffff, 0x10000000, -1}) {
      std::int32_t counts[5] = {0, 0, 0, 0, 0};
      counts[list] = hostile;
      RK_Mesh mesh;
      const std::vector<unsigned char> bytes = EmptyMeshWithCounts(counts);
      RK_InStream in(bytes.data(), bytes.size());
      EXPECT_EQ(mesh.Read(in), nullptr) << lists[list] << " " << hostile;
    }
  }
  // With all counts zero the same layout reads whole, so the failures above come from the counts
  // alone.
  const std::int32_t none[5] = {0, 0, 0, 0, 0};
  RK_Mesh empty;
  EXPECT_TRUE(ReadsBackWhole(EmptyMeshWithCounts(none), empty));

  // The last field of a feature without polygons is its index count.
  std::vector<unsigned char> feature = RecordBytes(RK_Feature());
  // Sets the last four bytes to ff ff ff 7f, which is 0x7fffffff in little-endian order, with no
  // index data behind it.
  for (std::size_t b = feature.size() - 4; b < feature.size(); ++b) feature[b] = b + 1 == feature.size() ? 0x7f : 0xff;
  RK_Feature read;
  RK_InStream in(feature.data(), feature.size());
  EXPECT_EQ(read.read(in), nullptr);
}

TEST(MeshRecord, FailingTextureImageFailsTheRead) {
  RK_OutStream out;
  const std::vector<unsigned char> head = RecordBytes(TinyMesh(false));
  // Drops the last byte, the has-texture 0, so that the 1 written next takes its place and an
  // image record is expected.
  out.write(head.data(), head.size() - 1);
  out.write_value(std::uint8_t{1});
  const std::int32_t bounds[4] = {0, 0, 0, 0};
  const RK_Colour pixel(1, 2, 3, 4);
  // The write has to succeed, so that the null result below comes from reading the image and not
  // from missing bytes.
  ASSERT_TRUE(rk_write_compressed_image(out, 2, bounds, &pixel, sizeof pixel));
  RK_Mesh mesh;
  RK_InStream in(out.bytes().data(), out.size());
  EXPECT_EQ(mesh.Read(in), nullptr);
}

}  // namespace
