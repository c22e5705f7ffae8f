// A KTR.data assembled from the model-pack records built from the synthetic
// face, with the model pack's cascades and a regressor cascade and fit-error
// model over the converter's reduced layout (stages that move nothing),
// loads through the exports: the records agree with one another. Cut short
// at every record boundary it is refused.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/host/host_library.h"
#include "tests/model_pack/model_pack_fixture.h"
#include "tools/model_pack/KtrAssembly.h"

namespace {

struct AssembledPack {
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> ends;
};

AssembledPack Assemble(const BuiltPack& built) {
  AssembledPack pack;
  pack.bytes = AssembleKtr(SyntheticKtrRecords(built), &pack.ends);
  return pack;
}

void WritePack(const std::string& dir, const std::vector<unsigned char>& bytes, std::size_t size) {
  std::ofstream file(dir + "/KTR.data", std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

TEST(ModelPackLoad, RecordsBuiltFromTheSyntheticFaceLoadThroughTheExports) {
  const BuiltPack built;
  ASSERT_TRUE(built.converter && built.head_check && built.pose_set_built);
  const AssembledPack pack = Assemble(built);
  for (std::size_t k = 1; k < 3; ++k) ASSERT_GT(pack.ends[k], pack.ends[k - 1]) << "the model pack's cascades are missing";
  const TempFolder folder;
  const std::string& dir = folder.path();
  WritePack(dir, pack.bytes, pack.bytes.size());
  {
    HostLibrary library;
    EXPECT_EQ(library.Initialize(dir.c_str(), 1), 1) << library.last_error();
  }
  EXPECT_EQ(KtrProblem(pack.bytes), "");
  for (std::size_t k = 0; k + 1 < pack.ends.size(); ++k) {
    WritePack(dir, pack.bytes, pack.ends[k]);
    HostLibrary library;
    EXPECT_EQ(library.Initialize(dir.c_str(), 1), 0) << "cut after record " << k;
    const std::vector<unsigned char> cut(pack.bytes.begin(), pack.bytes.begin() + static_cast<std::ptrdiff_t>(pack.ends[k]));
    EXPECT_NE(KtrProblem(cut).find("starting at byte " + std::to_string(pack.ends[k])), std::string::npos)
        << KtrProblem(cut);
  }
}

// The assembly refuses what the library would load but is not the pack it
// built: bytes after the last record.
TEST(ModelPackLoad, AssemblyCheckCountsBytesAfterTheLastRecord) {
  const BuiltPack built;
  ASSERT_TRUE(built.converter && built.head_check && built.pose_set_built);
  std::vector<unsigned char> bytes = Assemble(built).bytes;
  bytes.insert(bytes.end(), {0, 0, 0});
  EXPECT_EQ(KtrProblem(bytes), "3 bytes follow the last record");
}

}  // namespace
