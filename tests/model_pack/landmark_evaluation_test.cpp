// eval_landmarks' measurement driven through the built library with a
// KTR.data assembled from the synthetic face's records (the real output
// layout; stages that move nothing): a face whose hand points are the
// library's own output for the photo measures no 68-point error, its head
// is found on it, and the pose index and POSIT see the same face; hand
// points moved off that output measure the move.

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/model_pack/model_pack_fixture.h"
#include "tools/model_pack/LandmarkEvaluation.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/trainer/TempFolder.h"

namespace {

const std::string kPhoto = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg";

// Writes a KTR.data of the synthetic face's records into `folder`; returns
// the folder's path.
std::string WritePack(const TempFolder& folder) {
  const BuiltPack built;
  const std::vector<unsigned char> bytes = AssembleKtr(SyntheticKtrRecords(built));
  std::ofstream(folder.file("KTR.data"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return folder.path();
}

TEST(LandmarkEvaluation, TheLibrarysOwnPointsAsHandPointsMeasureNoError) {
  const TempFolder folder;
  const std::string dir = WritePack(folder);
  std::string error;
  const auto library = LibraryFineDetail::Open(OSPREL_LIBRARY, dir, error);
  const auto evaluation = LandmarkEvaluation::Open(dir, error);
  ASSERT_TRUE(library && evaluation) << error;
  const FineDetailResult result = library->process(cv::imread(kPhoto, cv::IMREAD_COLOR));
  if (result.code != 1) GTEST_SKIP() << "the synthetic face's head check refuses the photo";
  HandFace face;
  face.picture = kPhoto;
  for (int i = 0; i < kIbugPoints; ++i) {
    const LayoutSlot slot = SlotOfIbug(i);
    const cv::Point2f p = result.annotations[static_cast<std::size_t>(slot.annotation)].points[static_cast<std::size_t>(slot.point)];
    face.points[static_cast<std::size_t>(i)] = {p.x - 0.5f, p.y - 0.5f};
  }
  const FaceEvaluation e = evaluation->Measure(*library, face);
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.head, HeadFound::kThisFace);
  EXPECT_TRUE(e.library_head);
  EXPECT_LT(e.points68, 1e-5);
  // The library's eyes are its eye boxes' centres, the hand eyes the means
  // of six points: close, not equal.
  EXPECT_LT(e.right_eye, 0.05);
  EXPECT_LT(e.left_eye, 0.05);
  ASSERT_TRUE(e.posed);
  EXPECT_LE(std::fabs(e.pose_yaw - e.posit_yaw), 10.0f);
  EXPECT_NEAR(e.offset_x, 0.0, 1e-5);
  EXPECT_NEAR(e.offset_y, 0.0, 1e-5);

  // Hand points 3 px right of and 2 px above the fit: every point misses by
  // sqrt(13) px, and the whole shape sits (-3, +2) px off them.
  for (PixelPoint& p : face.points) p = {p.x + 3.0f, p.y - 2.0f};
  const double outer = OuterEyeDistance(face.points);
  const FaceEvaluation shifted = evaluation->Measure(*library, face);
  ASSERT_EQ(shifted.code, 1);
  EXPECT_NEAR(shifted.points68, std::sqrt(13.0) / outer, 1e-4);
  EXPECT_NEAR(shifted.offset_x, -3.0 / outer, 1e-4);
  EXPECT_NEAR(shifted.offset_y, 2.0 / outer, 1e-4);
  // The six-point eye centres miss by the same sqrt(13) px, a larger share
  // of the distance between the eye centres than of the outer-corner one.
  const auto centre = [&](int first) {
    cv::Point2d sum(0.0, 0.0);
    for (int i = first; i < first + 6; ++i) sum += cv::Point2d(face.points[static_cast<std::size_t>(i)].x, face.points[static_cast<std::size_t>(i)].y);
    return sum / 6.0;
  };
  const double eyes = cv::norm(centre(36) - centre(42));
  EXPECT_NEAR(shifted.worse_six_point_eye, std::sqrt(13.0) / eyes, 1e-4);
  EXPECT_NEAR(shifted.worse_six_point_eye_outer, std::sqrt(13.0) / outer, 1e-4);
  EXPECT_NEAR(shifted.worse_eye_outer * outer, std::max(shifted.right_eye, shifted.left_eye) * eyes, 1e-4);
}

}  // namespace
