// The measurements build_fit_models reports, on pictures of the synthetic
// face whose answers are known.

#include <gtest/gtest.h>

#include "tests/model_pack/model_pack_fixture.h"
#include "tools/model_pack/PackFigures.h"

namespace {

RK_AnnoModel2D PictureShape(const BuiltPack& pack, float pitch, float yaw) {
  return OutputModelFromPixels(synthetic_ibug::PictureAt(pack.face, RK_Vector3D(pitch, yaw, 0)), 1, 1);
}

TEST(PackFigures, PicturesOfTheMeanFaceAgreeAndReconstruct) {
  BuiltPack pack;
  std::vector<RK_AnnoModel2D> pictures;
  for (float yaw : {-30.0f, -10.0f, 0.0f, 20.0f}) pictures.push_back(PictureShape(pack, 0, yaw));
  EXPECT_EQ(YawAgreement(*pack.converter, pack.pose_set.lifter, pictures, 10.0f), 1.0);
  EXPECT_LT(ConversionError(*pack.converter, pictures), 0.02);
  EXPECT_LT(ReconstructionError(pack.converter->shape_model, pictures), 0.01);
}

// A closed mouth puts the reduced inner lips on one another; the converter's
// warp cannot take two equal control points, and the figures say so.
TEST(PackFigures, ClosedMouthsHaveCoincidentReducedPoints) {
  Ibug68 face = synthetic_ibug::Face();
  EXPECT_FALSE(HasCoincidentReducedPoints(OutputModelFromPixels(face, 1, 1), 0.5f));
  face[65] = face[63];
  face[66] = face[62];
  face[67] = face[61];
  EXPECT_TRUE(HasCoincidentReducedPoints(OutputModelFromPixels(face, 1, 1), 0.5f));
}

}  // namespace
