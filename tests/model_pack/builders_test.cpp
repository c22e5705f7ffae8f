// The model builders on the synthetic face: each record reads back through
// the library's reader, and the read models do their work: the converter's
// pose estimator finds the rotation a picture was taken at, the converter
// reproduces a picture from its reduced points, the pose index finds the
// stored pose, and the head check warps a picture into a canonical image.

#include <cmath>

#include <gtest/gtest.h>

#include "core/RK_InStream.h"
#include "pose/head_warp.h"
#include "tests/model_pack/model_pack_fixture.h"
#include "tools/model_pack/PackFigures.h"

namespace {

template <class Model>
bool ReadBack(Model& model, const std::vector<unsigned char>& bytes) {
  RK_InStream in(bytes.data(), bytes.size());
  return model.Read(in) != nullptr && in.position() == bytes.size();
}

// A picture of the synthetic mean face in the output layout, normalised in
// the 512 x 512 frame.
RK_AnnoModel2D Picture(const BuiltPack& pack, float pitch, float yaw) {
  return OutputModelFromPixels(synthetic_ibug::PictureAt(pack.face, RK_Vector3D(pitch, yaw, 0)), 512, 512);
}

class ModelPackBuilders : public testing::Test {
 protected:
  static void SetUpTestSuite() { pack = new BuiltPack(); }
  static void TearDownTestSuite() { delete pack; }
  static BuiltPack* pack;
};

BuiltPack* ModelPackBuilders::pack = nullptr;

TEST_F(ModelPackBuilders, EveryBuilderGivesAModel) {
  ASSERT_NE(pack->converter, nullptr);
  ASSERT_NE(pack->head_check, nullptr);
  EXPECT_TRUE(pack->pose_set_built);
}

// The estimator's angles (first = pitch, second = yaw) are the angles the
// picture was taken at, so template rows and pose rotations mean yaw.
TEST_F(ModelPackBuilders, PoseEstimatorFindsThePicturesRotation) {
  const struct {
    float pitch, yaw;
  } cases[] = {{0, 0}, {0, 20}, {0, -30}, {15, 0}, {-15, 10}};
  for (const auto& c : cases) {
    RK_Vector3D angles;
    ASSERT_TRUE(PositAngles(*pack->converter, Picture(*pack, c.pitch, c.yaw), angles));
    EXPECT_NEAR(angles.x, c.pitch, 5.0f) << c.pitch << " " << c.yaw;
    EXPECT_NEAR(angles.y, c.yaw, 5.0f) << c.pitch << " " << c.yaw;
  }
}

TEST_F(ModelPackBuilders, ConverterRecordReadsBackAndRebuildsAPicture) {
  RK_AnnoConverter converter;
  ASSERT_TRUE(ReadBack(converter, pack->converter_bytes()));
  const RK_AnnoModel2D picture = Picture(*pack, 0, 20);
  RK_AnnoModel2D fitted = picture;
  ASSERT_TRUE(fitted.reduce_to_face_x());
  ASSERT_TRUE(converter.Accepts(fitted));
  ASSERT_TRUE(converter.Convert(RK_Vector2D(512, 512), fitted));
  ASSERT_TRUE(HasOutputLayout(fitted));
  // The eye centres are about 95 pixels apart in this frame. The chin,
  // FACE point 0, is placed by the converter's nose rule, which this
  // synthetic face does not follow; no other point moves.
  for (std::int32_t a = 0; a < fitted.count(); ++a) {
    for (std::int32_t p = a == fitted.find("FACE") ? 1 : 0; p < fitted[a].count(); ++p) {
      EXPECT_LT(512.0 * std::hypot(fitted[a][p].x - picture[a][p].x, fitted[a][p].y - picture[a][p].y), 2.0)
          << fitted[a].label.text() << " " << p;
    }
  }
}

TEST_F(ModelPackBuilders, PoseSetRecordReadsBackAndFindsTheStoredPose) {
  const std::vector<unsigned char> bytes = pack->pose_set_bytes();
  ASSERT_FALSE(bytes.empty());
  RK_PoseSet set;
  ASSERT_TRUE(ReadBack(set, bytes));
  EXPECT_EQ(set.lifter.ReferenceShape().length(), 2 * pack->converter->output_template.used_point_count());
  const std::vector<RK_Vector3D> rotations = GridRotations(PoseGrid());
  ASSERT_EQ(set.lifter.rotations.count(), static_cast<std::int32_t>(rotations.size()));
  for (const RK_Vector3D& r : {RK_Vector3D(0, 0, 0), RK_Vector3D(10, 30, 0), RK_Vector3D(-30, -60, 0)}) {
    const std::uint32_t index = set.lifter.PoseIndex(RK_Vector2D(512, 512), Picture(*pack, r.x, r.y));
    EXPECT_EQ(set.lifter.rotations[static_cast<std::int32_t>(index)].x, r.x);
    EXPECT_EQ(set.lifter.rotations[static_cast<std::int32_t>(index)].y, r.y);
  }
}

TEST_F(ModelPackBuilders, HeadCheckRecordReadsBackAndWarpsAFace) {
  RK_AutoMesh mesh;
  ASSERT_TRUE(ReadBack(mesh, pack->head_check_bytes()));
  const RK_Sampler2D& sampler = mesh.texture_models[mesh.texture_models.count() - 1].sampler;
  EXPECT_EQ(sampler.raster_rows, 80);
  EXPECT_EQ(sampler.sample_count(), 80 * 64);
  // A picture whose grey value is its column: the canonical image keeps
  // that order across the face, from the picture-left to the picture-right.
  RK_Array2D<unsigned char> working(512, 512), canonical;
  for (std::int32_t r = 0; r < 512; ++r) {
    for (std::int32_t c = 0; c < 512; ++c) working[r][c] = static_cast<unsigned char>(c / 2);
  }
  RK_AnnoModel2D fitted = Picture(*pack, 0, 0);
  ASSERT_TRUE(WarpHead(mesh, working, fitted, RK_Vector3D(0, 0, 0), canonical));
  ASSERT_EQ(canonical.rows(), 80);
  EXPECT_LT(canonical[40][10], canonical[40][32]);
  EXPECT_LT(canonical[40][32], canonical[40][54]);
  EXPECT_NEAR(canonical[10][32], canonical[70][32], 3);
}

}  // namespace
