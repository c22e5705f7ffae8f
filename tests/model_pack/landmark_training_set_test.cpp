// The landmark fitter's training pictures from a hand face on a real
// portrait, through the pack's head cascade: the photograph and its mirror
// image are both started from a head box, and the mirror shift moves the
// mirror image's hand points alone, by the given share of the outer-eye
// distance towards the picture's right; faces turned aside get more copies.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RK_InStream.h"
#include "tests/model_pack/model_pack_fixture.h"
#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/LandmarkTrainingSet.h"

namespace {

// The synthetic face moved and scaled onto the portrait's own eyes.
HandFace PortraitFace() {
  HandFace face;
  face.picture = std::string(OSPREL_TEST_DATA) + "/photos/astronaut_640x480.jpg";
  const Ibug68 drawn = synthetic_ibug::Face();  // eye centres (74, 88) and (126, 88)
  const float scale = 55.0f / 52.0f;
  for (std::size_t i = 0; i < drawn.size(); ++i)
    face.points[i] = {252.0f + (drawn[i].x - 74.0f) * scale, 128.0f + (drawn[i].y - 88.0f) * scale};
  return face;
}

LandmarkTrainingSet SetWithShift(const RK_RegressorCascade& fields, double shift) {
  TrainingSetOptions options;
  options.jittered = 0;
  options.mirror_shift = shift;
  WorkerPool pool(2);
  const std::vector<unsigned char> head = ReadFileBytes(std::string(OSPREL_BINARY_DIR) + "/models/head.cascade");
  return BuildTrainingSet({PortraitFace()}, head, fields, options, pool, nullptr);
}

TEST(LandmarkTrainingSet, MirrorShiftMovesTheMirrorImagesPointsAlone) {
  const BuiltPack built;
  const std::vector<unsigned char> bytes = StillRegressorCascadeBytes(built.converter->ReducedTemplate());
  RK_InStream in(bytes.data(), bytes.size());
  RK_RegressorCascade fields;
  ASSERT_NE(fields.Read(in), nullptr);

  const LandmarkTrainingSet plain = SetWithShift(fields, 0.0), shifted = SetWithShift(fields, 0.04);
  ASSERT_EQ(plain.counts.kept, 2) << "the head cascade should find the portrait and its mirror image";
  ASSERT_EQ(shifted.counts.kept, 2);
  const LandmarkFace &photo = shifted.faces[0], &mirror = shifted.faces[1];
  ASSERT_EQ(photo.truth.length(), plain.faces[0].truth.length());
  for (std::int32_t k = 0; k < photo.truth.length(); ++k)
    EXPECT_EQ(photo.truth[k], plain.faces[0].truth[k]) << "the photograph's points moved, coordinate " << k;
  const float step = 0.04f * mirror.normaliser;
  EXPECT_NEAR(mirror.normaliser, plain.faces[1].normaliser, 1e-4f);
  for (std::int32_t k = 0; k + 1 < mirror.truth.length(); k += 2) {
    EXPECT_NEAR(mirror.truth[k] - plain.faces[1].truth[k], step, 1e-3f) << "x of point " << k / 2;
    EXPECT_EQ(mirror.truth[k + 1], plain.faces[1].truth[k + 1]) << "y of point " << k / 2;
  }
}

// The synthetic face has its nose tip on the eye midpoint's line; moved
// 0.4 eye distances along the eye line it counts as turned aside, and gets
// the extra copies of itself and of its mirror image.
TEST(LandmarkTrainingSet, FacesTurnedAsideGetExtraCopies) {
  HandFace frontal, aside;
  frontal.points = aside.points = synthetic_ibug::Face();  // eyes 52 px apart
  aside.points[30].x += 0.4f * 52.0f;
  TrainingSetOptions options;
  options.turned = 2;
  EXPECT_FALSE(TurnedAside(frontal, options));
  EXPECT_TRUE(TurnedAside(aside, options));
  EXPECT_EQ(TrainingPictureCount({frontal, aside}, options), 12u);
  options.aside_copies = 2;
  EXPECT_EQ(TrainingPictureCount({frontal, aside}, options), 16u);
  options.aside_offset = 0.5;
  EXPECT_EQ(TrainingPictureCount({frontal, aside}, options), 12u);
}

}  // namespace
