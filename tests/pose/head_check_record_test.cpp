// The head-check model records: RK_AutoMesh and RK_SGT through their
// writers and back, cut at every byte, in the older texture-model versions,
// with a failing texture model and with counts the bytes cannot hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/RK_InStream.h"
#include "tests/pose/head_check_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/head_check_writers.h"
#include "tools/writers/sampler_writers.h"

namespace {

std::vector<unsigned char> MeshBytes(const RK_AutoMesh& mesh) {
  RK_OutStream out;
  rk_write(out, mesh);
  return out.bytes();
}

std::vector<unsigned char> SgtBytes(const RK_SGT& sgt, std::int32_t version) {
  RK_OutStream out;
  rk_write_sgt(out, sgt, version);
  return out.bytes();
}

TEST(AutoMeshRecord, RoundTripsWithLinksAndEveryTruncationFails) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 3, 4, 2);
  mesh.texture_models[1].sampler = FullRasterSampler(2, 5);
  const std::vector<unsigned char> bytes = MeshBytes(mesh);
  RK_AutoMesh back;
  ASSERT_TRUE(ReadsBackWhole(bytes, back));
  EXPECT_EQ(MeshBytes(back), bytes);
  ASSERT_EQ(back.texture_models.count(), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(back.texture_models[i].shape, &back.ShapeModel()) << i;
    EXPECT_EQ(back.texture_models[i].version, RK_SGT::kVersion) << i;
  }
  EXPECT_EQ(back.texture_models[1].sampler.raster_cols, 5);
  EXPECT_TRUE(FailsOnEveryTruncation<RK_AutoMesh>(bytes));
}

TEST(AutoMeshRecord, AFailingTextureModelEmptiesTheList) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 2, 3, 2);
  // The second texture model's sampler asks for a raster of negative size.
  mesh.texture_models[1].sampler.raster_rows = -1;
  const std::vector<unsigned char> bad = MeshBytes(mesh);
  mesh.texture_models[1].sampler.raster_rows = 2;
  const std::vector<unsigned char> good = MeshBytes(mesh);
  const std::vector<unsigned char> cut(good.begin(), good.end() - 3);
  for (const std::vector<unsigned char>* bytes : {&bad, &cut}) {
    RK_AutoMesh back;
    BuildHeadCheckMesh(back, 2, 3, 3);
    RK_InStream in(bytes->data(), bytes->size());
    EXPECT_EQ(back.read(in), nullptr);
    EXPECT_EQ(back.texture_models.count(), 0);
  }
}

TEST(AutoMeshRecord, RefusesCountsTheBytesCannotHold) {
  RK_AutoMesh mesh;
  BuildHeadCheckMesh(mesh, 2, 2, 0);
  const std::vector<unsigned char> head = MeshBytes(mesh);  // ends with a count of 0
  // Room for exactly two of the shortest texture models after the count.
  const std::size_t room = 2 * RK_SGT::kMinRecordBytes;
  for (std::int32_t count : {-1, 3, 1 << 20, std::numeric_limits<std::int32_t>::max()}) {
    std::vector<unsigned char> bytes = head;
    for (int b = 0; b < 4; ++b) bytes[bytes.size() - 4 + b] = static_cast<unsigned char>(count >> (8 * b));
    bytes.resize(bytes.size() + room, 0);
    RK_AutoMesh back;
    RK_InStream in(bytes.data(), bytes.size());
    EXPECT_EQ(back.read(in), nullptr) << count;
    EXPECT_EQ(back.texture_models.count(), 0) << count;
    EXPECT_EQ(in.remaining(), room) << count;
  }
}

TEST(SgtRecord, ShortestRecordIsWhatTheListCountsWith) {
  // A version 1 record of a fresh texture model is the shortest there is,
  // but for the sampler, whose writer adds the fields of kind 5.
  const RK_SGT fresh;
  RK_OutStream sampler;
  rk_write(sampler, fresh.sampler);
  EXPECT_EQ(SgtBytes(fresh, 1).size() - sampler.size() + RK_Sampler2D::kMinRecordBytes, RK_SGT::kMinRecordBytes);
}

struct VersionCase {
  std::int32_t version;
  bool second_decomposition;
  bool flags;
};

TEST(SgtRecord, OlderVersionsLackTheirLaterFieldsAndReadAsVersion3) {
  RK_SGT full;
  FillTextureModel(full, 2, 3);
  const VersionCase cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}};
  for (const VersionCase& c : cases) {
    const std::vector<unsigned char> bytes = SgtBytes(full, c.version);
    RK_SGT back;
    FillTextureModel(back, 1, 1);  // stale fields a shorter record must not leave behind
    ASSERT_TRUE(ReadsBackWhole(bytes, back)) << c.version;
    EXPECT_EQ(back.version, 3) << c.version;
    EXPECT_EQ(back.decompositions[1].w.length(), c.second_decomposition ? 2 : 0) << c.version;
    EXPECT_EQ(back.carried_flag, c.flags ? 1 : 0) << c.version;
    EXPECT_EQ(back.carried_triple[2], c.flags ? -11 : 0) << c.version;
    EXPECT_EQ(SgtBytes(back, c.version), bytes) << c.version;
    EXPECT_TRUE(FailsOnEveryTruncation<RK_SGT>(bytes)) << c.version;
  }
}

}  // namespace
