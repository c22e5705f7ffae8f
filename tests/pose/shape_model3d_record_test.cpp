#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fit/RK_PCA.h"
#include "pose/RK_ShapeModel3D.h"
#include "tests/pose/mesh_fixtures.h"
#include "tests/pose/record_bytes.h"
#include "tests/support/record_checks.h"
#include "tools/writers/shape_model3d_writers.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// A principal-component model of four observations in three dimensions.
std::unique_ptr<RK_PCA> SmallPca() {
  auto pca = std::make_unique<RK_PCA>();
  const float observations[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 1}, {0, -2, -1}};
  for (const auto& o : observations) {
    RK_Vector x(3);
    for (std::int32_t k = 0; k < 3; ++k) x[k] = o[k];
    pca->AddObservation(x);
  }
  pca->Build(100.0f);
  return pca;
}

// A model with every stored member away from its construction value.
void Fill(RK_ShapeModel3D& model, bool with_pca) {
  model.flag = 7;
  model.mesh = TinyMesh(true);
  model.indices.resize(0, 2);
  for (std::int32_t i = 0; i < 3; ++i) model.indices[i] = static_cast<unsigned>(3 * i + 1);
  if (with_pca) model.statistical_model = SmallPca();
  model.carried_ints[0] = 4;
  model.carried_ints[1] = 5;
  model.carried_ints[2] = -6;
  model.vector.resize(2);
  model.vector[1] = 2.5f;
  model.points.resize(1, 2);
  model.points[1] = RK_Vector3D(1, 2, 3);
  model.points[2] = RK_Vector3D(-4, 5, -6);
  model.carried_float = 12.5f;
  model.carried_int = 33;
}

void ExpectSameModel(const RK_ShapeModel3D& read, const RK_ShapeModel3D& written) {
  EXPECT_EQ(read.model_type, written.model_type);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(read.carried_ints[i], written.carried_ints[i]);
  EXPECT_EQ(read.carried_float, written.carried_float);
  EXPECT_EQ(read.carried_int, written.carried_int);
  EXPECT_STREQ(read.mesh.name.text(), written.mesh.name.text());
  EXPECT_EQ(read.mesh.polygons.count(), written.mesh.polygons.count());
  EXPECT_EQ(read.mesh.texture.count(), written.mesh.texture.count());
  EXPECT_EQ(read.mesh.box_max.x, written.mesh.box_max.x);
  ASSERT_EQ(read.vector.length(), written.vector.length());
  EXPECT_EQ(read.vector[1], written.vector[1]);
  ASSERT_EQ(read.indices.count(), written.indices.count());
  EXPECT_EQ(read.indices[2], written.indices[2]);
  ASSERT_EQ(read.points.first(), written.points.first());
  ASSERT_EQ(read.points.last(), written.points.last());
  EXPECT_EQ(read.points[2].z, written.points[2].z);
  ASSERT_EQ(read.statistical_model != nullptr, written.statistical_model != nullptr);
  if (!read.statistical_model) return;
  EXPECT_EQ(read.statistical_model->ObsSize(), written.statistical_model->ObsSize());
  const RK_Vector mean = read.statistical_model->GetMean();
  const RK_Vector expected = written.statistical_model->GetMean();
  ASSERT_EQ(mean.length(), expected.length());
  for (std::int32_t k = 0; k < mean.length(); ++k) EXPECT_EQ(mean[k], expected[k]);
}

TEST(ShapeModel3DRecord, RoundTripsWithAndWithoutStatisticalModel) {
  for (bool with_pca : {true, false}) {
    RK_ShapeModel3D written;
    Fill(written, with_pca);
    RK_ShapeModel3D read;
    ASSERT_TRUE(ReadsBackWhole(RecordBytes(written), read)) << with_pca;
    ExpectSameModel(read, written);
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(read.flag, 7);
  }
}

// Version 1 has no flag byte: its record is one byte shorter, reads whole,
// and the model comes out as version 2 with flag 1.
TEST(ShapeModel3DRecord, VersionOneHasNoFlagByte) {
  RK_ShapeModel3D written;
  Fill(written, true);
  const std::size_t version_two = RecordBytes(written).size();
  written.version = 1;
  const std::vector<unsigned char> bytes = RecordBytes(written);
  EXPECT_EQ(bytes.size() + 1, version_two);
  RK_ShapeModel3D read;
  read.flag = 0;
  ASSERT_TRUE(ReadsBackWhole(bytes, read));
  EXPECT_EQ(read.version, 2);
  EXPECT_EQ(read.flag, 1);
  ExpectSameModel(read, written);
}

// The model type matters only when a statistical model follows; then any
// type but 1 fails the read, silently.
TEST(ShapeModel3DRecord, ModelTypeOtherThanOneFailsOnlyWithAModel) {
  for (bool with_pca : {true, false}) {
    RK_ShapeModel3D written;
    Fill(written, with_pca);
    written.model_type = 2;
    const std::vector<unsigned char> bytes = RecordBytes(written);
    RK_ShapeModel3D read;
    RK_InStream in(bytes.data(), bytes.size());
    CaptureStderr();
    const bool accepted = read.Read(in) != nullptr;
    const std::string printed = GetCapturedStderr();
    EXPECT_EQ(accepted, !with_pca);
    EXPECT_EQ(printed, "");
  }
}

TEST(ShapeModel3DRecord, RecordWithoutModelDropsAnEarlierOne) {
  RK_ShapeModel3D written;
  Fill(written, false);
  RK_ShapeModel3D read;
  read.statistical_model = SmallPca();
  ASSERT_TRUE(ReadsBackWhole(RecordBytes(written), read));
  EXPECT_EQ(read.statistical_model, nullptr);
}

TEST(ShapeModel3DRecord, EveryTruncationFails) {
  for (std::int32_t version : {1, 2}) {
    RK_ShapeModel3D written;
    Fill(written, true);
    written.version = version;
    EXPECT_TRUE(FailsOnEveryTruncation<RK_ShapeModel3D>(RecordBytes(written))) << version;
  }
}

// A failing mesh (an out-of-range vertex index) or statistical model fails
// the whole record.
TEST(ShapeModel3DRecord, FailingMemberFailsTheRead) {
  RK_ShapeModel3D bad_mesh;
  Fill(bad_mesh, true);
  bad_mesh.mesh.polygons[0].corners[0].vertex = 99;
  std::vector<unsigned char> bytes = RecordBytes(bad_mesh);
  RK_ShapeModel3D read;
  RK_InStream mesh_in(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(mesh_in), nullptr);

  // The PCA record follows the has-model byte and opens with its format and
  // model type: a PCA of type 3 is refused by its own reader.
  RK_ShapeModel3D without_pca;
  Fill(without_pca, false);
  const std::size_t type_at = RecordBytes(without_pca).size() + 4;
  RK_ShapeModel3D written;
  Fill(written, true);
  bytes = RecordBytes(written);
  ASSERT_EQ(bytes[type_at], 1);
  bytes[type_at] = 3;
  RK_InStream pca_in(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(pca_in), nullptr);
  EXPECT_EQ(read.statistical_model, nullptr);
}

}  // namespace
