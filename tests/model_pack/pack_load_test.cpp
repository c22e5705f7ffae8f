// A KTR.data assembled from the model-pack records built from the synthetic
// face, with the model pack's cascades and a regressor cascade and fit-error
// model over the converter's reduced layout (stages that move nothing),
// loads through the exports: the records agree with one another. Cut short
// at every record boundary it is refused.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fit/RK_LS.h"
#include "tests/fit/cascade_fixtures.h"
#include "tests/host/host_library.h"
#include "tests/model_pack/model_pack_fixture.h"
#include "tools/model_pack/KtrAssembly.h"

namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> RegressorCascadeBytes(const RK_AnnoModel2D& reduced) {
  RK_RegressorCascade fields;
  SetFaceCascadeFields(fields);
  fields.m_mean_model = reduced;
  fields.m_mean_vector = FrameFlat(reduced);
  const std::int32_t flat = fields.m_mean_vector.length();
  const std::vector<RK_LS> stages = {ZeroStage(RK_LS::kSamples, kFaceSamples, flat)};
  return CascadeBytes(fields, Pointers(stages));
}

std::vector<unsigned char> FitErrorModelBytes(const RK_AnnoModel2D& reduced) {
  RK_FitErrorModel fields;
  SetFaceFitErrorFields(fields);
  static_cast<RK_AnnoModel2D&>(fields) = reduced;
  fields.m_vector = FrameFlat(reduced);
  return FitErrorBytes(fields, ZeroStage(RK_LS::kSamples, kFaceSamples, 1));
}

struct AssembledPack {
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> ends;
};

AssembledPack Assemble(const BuiltPack& built) {
  const std::string models = std::string(OSPREL_BINARY_DIR) + "/models/";
  const RK_AnnoModel2D& reduced = built.converter->ReducedTemplate();
  KtrRecords records;
  records.head_cascade = ReadFile(models + "head.cascade");
  records.verify_cascade = ReadFile(models + "verify.cascade");
  records.pose_set = built.pose_set_bytes();
  records.regressor_cascade = RegressorCascadeBytes(reduced);
  records.converter = built.converter_bytes();
  records.fit_error = FitErrorModelBytes(reduced);
  records.auto_mesh = built.head_check_bytes();
  AssembledPack pack;
  pack.bytes = AssembleKtr(records, &pack.ends);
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
  const std::string dir = testing::TempDir();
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
