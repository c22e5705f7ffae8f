#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseSet.h"
#include "tests/pose/pose_set_fixtures.h"
#include "tests/pose/record_bytes.h"
#include "tests/support/record_checks.h"
#include "tools/writers/pose_set_writers.h"

namespace {

std::vector<unsigned int> Items(const RK_List<unsigned int>& list) {
  std::vector<unsigned int> items;
  for (std::int32_t k = 0; k < list.count(); ++k) items.push_back(list[k]);
  return items;
}

std::vector<unsigned char> FixtureSetBytes(std::int32_t version = RK_PoseSet::kVersion) {
  RK_PoseSet set;
  EXPECT_TRUE(FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference()));
  RK_OutStream out;
  EXPECT_TRUE(rk_write_pose_set(out, set, version, RK_PoseLifter::kVersion));
  return out.bytes();
}

TEST(PoseSetRecord, RoundTripsAndRunsTheLoadSteps) {
  const std::vector<unsigned char> bytes = FixtureSetBytes();
  RK_PoseSet read;
  ASSERT_TRUE(ReadsBackWhole(bytes, read));
  EXPECT_EQ(RecordBytes(read), bytes);
  EXPECT_EQ(read.version, 2);
  EXPECT_EQ(read.lifter.pose_models.count(), 3);
  EXPECT_EQ(read.parameter_pair.x, 0.5f);
  EXPECT_EQ(read.parameter_pair.y, 0.25f);
  EXPECT_EQ(Items(read.x2), (std::vector<unsigned int>{4, 4}));
  EXPECT_EQ(read.CurrentSampler(), &read.samplers[0]);
  EXPECT_EQ(read.estimator_grid.count(), 15);
  EXPECT_EQ(read.neighbour_lists.count(), 6);
  EXPECT_EQ(read.vertex_flags.count(), 6u);
  EXPECT_EQ(read.working_images[0].rows(), 2);
  EXPECT_EQ(read.working_images[0].cols(), 3);
}

TEST(PoseSetRecord, EveryTruncationFails) { EXPECT_TRUE(FailsOnEveryTruncation<RK_PoseSet>(FixtureSetBytes())); }

TEST(PoseSetRecord, ParameterPairOnlyFromVersionTwo) {
  struct Case {
    std::int32_t version;
    float x, y;
  };
  const Case cases[] = {{1, 0.373f, 0.424f}, {2, 0.5f, 0.25f}, {7, 0.5f, 0.25f}};
  for (const Case& c : cases) {
    RK_PoseSet read;
    read.parameter_pair = RK_Vector2D(9.0f, 9.0f);
    ASSERT_TRUE(ReadsBackWhole(FixtureSetBytes(c.version), read)) << "version " << c.version;
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(read.parameter_pair.x, c.x) << "version " << c.version;
    EXPECT_EQ(read.parameter_pair.y, c.y) << "version " << c.version;
  }
}

TEST(PoseSetRecord, RefusesVertexListsBeyondTheHeadMesh) {
  for (RK_List<unsigned int> RK_PoseSet::*list : {&RK_PoseSet::v1, &RK_PoseSet::v2}) {
    for (unsigned int vertex : {6u, 0xffffffffu}) {
      RK_PoseSet set;
      ASSERT_TRUE(FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference()));
      (set.*list).append(vertex);
      EXPECT_FALSE(set.BuildVertexClasses());
      RK_OutStream out;
      ASSERT_TRUE(rk_write(out, set));
      RK_InStream in(out.bytes().data(), out.size());
      RK_PoseSet read;
      EXPECT_EQ(read.Read(in), nullptr) << vertex;
    }
  }
}

// The tiny mesh's neighbours are 0: {2, 1, 3}, 1: {0, 2, 3}, 2: {1, 0, 4},
// 3: {1, 4, 0}, 4: {3, 2, 5}, 5: {5, 4}; V2 = {1, 2}, V1 = {0, 5}.
TEST(PoseSetLoadSteps, VertexClassesWorkedByHand) {
  RK_PoseSet read;
  ASSERT_TRUE(ReadsBackWhole(FixtureSetBytes(), read));
  EXPECT_EQ(Items(read.v3), (std::vector<unsigned int>{0, 3, 4, 5}));
  // 1 and 2 once per neighbour outside V2, then 0, 3 and 4 once per
  // neighbour in V2 (outside V3).
  EXPECT_EQ(Items(read.v4), (std::vector<unsigned int>{1, 1, 2, 2, 0, 0, 3, 4}));
  const bool flags[] = {true, false, false, false, false, true};
  for (std::int32_t v = 0; v < 6; ++v) EXPECT_EQ(read.vertex_flags[v], flags[v]) << v;
}

// The points an estimator holds, as offsets from its first point.
void ExpectEstimatorOfPose(const RK_POSIT& estimator, std::int32_t pose, std::int32_t annotations, const char* what) {
  ASSERT_EQ(estimator.m_n, 2 * annotations) << what;
  for (std::int32_t m = 0; m < estimator.m_n; ++m) {
    const RK_Vector3D offset = FixturePoint3D(pose, m / 2, m % 2) - FixturePoint3D(pose, 0, 0);
    EXPECT_NEAR(estimator.m_model[m][0], offset.x, 1e-4) << what << " point " << m;
    EXPECT_NEAR(estimator.m_model[m][1], offset.y, 1e-4) << what << " point " << m;
    EXPECT_NEAR(estimator.m_model[m][2], offset.z, 1e-4) << what << " point " << m;
  }
}

// Grid order: y = 60, 30, 0, -30, -60 outer, x = -20, 0, 20 inner; each
// entry takes the first seven annotations of the first nearest pose.
TEST(PoseSetLoadSteps, EstimatorGridOrderAndNearestPoses) {
  const RK_Vector reference = FlatShape({0, 0, 1, 1});
  std::vector<FixturePose> poses;
  for (const RK_Vector3D& r : {RK_Vector3D(0, 0, 0), RK_Vector3D(0, 60, 0), RK_Vector3D(20, -30, 0), RK_Vector3D(-20, -60, 0)}) {
    poses.push_back({r, reference});
  }
  RK_PoseSet set;
  ASSERT_TRUE(FillPoseSet(set, poses, reference, 8));
  // (±20, 30) and (0, 30) are as far from pose 0 as from pose 1: the first wins.
  const std::int32_t expected[15] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 3, 2, 2, 3, 3, 2};
  ASSERT_EQ(set.estimator_grid.count(), 15);
  for (std::int32_t k = 0; k < 15; ++k) {
    ExpectEstimatorOfPose(set.estimator_grid[k], expected[k], RK_PoseSet::kEstimatorAnnotations,
                          ("grid entry " + std::to_string(k)).c_str());
  }
  ExpectEstimatorOfPose(set.frontal_estimator, 0, RK_PoseSet::kEstimatorAnnotations, "frontal");
  EXPECT_TRUE(set.frontal_estimator.m_valid);
}

TEST(PoseSetLoadSteps, EstimatorsWithFewAnnotationsOrNoPoses) {
  RK_PoseSet few;
  ASSERT_TRUE(FillPoseSet(few, DefaultFixturePoses(), DefaultFixtureReference(), 3));
  ExpectEstimatorOfPose(few.estimator_grid[0], 1, 3, "three annotations");

  RK_PoseSet none;
  ASSERT_TRUE(FillPoseSet(none, {}, DefaultFixtureReference()));
  RK_OutStream out;
  ASSERT_TRUE(rk_write(out, none));
  RK_PoseSet read;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), read));
  ASSERT_EQ(read.estimator_grid.count(), 15);
  for (std::int32_t k = 0; k < 15; ++k) {
    EXPECT_EQ(read.estimator_grid[k].m_n, 0);
    EXPECT_FALSE(read.estimator_grid[k].m_valid);
  }
  EXPECT_EQ(read.lifter.PoseIndex(RK_Vector2D(10, 10), RK_AnnoModel2D()), 0u);
}

// Every image SelectSampler resamples, with its expected size.
void ExpectRasters(const RK_PoseSet& set, std::int32_t rows, std::int32_t cols, const char* what) {
  const RK_Array2D<RK_Colour>* colour[] = {&set.model_images[2], &set.model_images[3], &set.head_mesh.texture,
                                           &set.working_images[0], &set.working_images[1]};
  for (const RK_Array2D<RK_Colour>* image : colour) {
    EXPECT_EQ(image->rows(), rows) << what;
    EXPECT_EQ(image->cols(), cols) << what;
  }
  for (std::int32_t k = 0; k < set.lifter.pose_images.count(); ++k) {
    EXPECT_EQ(set.lifter.pose_images[k].rows(), rows) << what;
    EXPECT_EQ(set.lifter.pose_images[k].cols(), cols) << what;
  }
  EXPECT_EQ(set.model_images[0].cols(), 5) << what << ": M1 stays as read";
  EXPECT_EQ(set.model_images[1].cols(), 4) << what << ": M2 stays as read";
}

// M2 is 2 x 4 with first byte 0 in columns 0-1 and 200 in 2-3. Resampled
// to 3 columns the centres fall at x = 2/3 (0), 2 (between the halves) and
// 10/3 (200): columns 1 and 2 of every row are marked.
TEST(PoseSetSelectSampler, ResamplesToTheRasterAndMarksP) {
  RK_PoseSet set;
  ASSERT_TRUE(FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference()));
  EXPECT_EQ(Items(set.pixel_list), (std::vector<unsigned int>{1, 2, 4, 5}));
  ASSERT_TRUE(set.SelectSampler(1));
  EXPECT_EQ(set.sampler_type, 1);
  EXPECT_EQ(set.CurrentSampler(), &set.samplers[1]);
  ExpectRasters(set, 3, 3, "sampler 1");
  EXPECT_EQ(Items(set.pixel_list), (std::vector<unsigned int>{1, 2, 4, 5, 7, 8}));
  ASSERT_TRUE(set.SelectSampler(7));
  EXPECT_EQ(set.sampler_type, 0);
  EXPECT_EQ(set.CurrentSampler(), &set.samplers[0]);
  ExpectRasters(set, 2, 3, "type 7");
  EXPECT_EQ(Items(set.pixel_list), (std::vector<unsigned int>{1, 2, 4, 5}));
}

TEST(PoseSetSelectSampler, RefusesARasterTooLargeForItsImages) {
  RK_PoseSet set;
  ASSERT_TRUE(FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference()));
  set.samplers[2].raster_rows = 4096;
  set.samplers[2].raster_cols = 4096;
  EXPECT_FALSE(set.SelectSampler(2));
  EXPECT_EQ(set.sampler_type, 0);
  ExpectRasters(set, 2, 3, "unchanged");
}

// Images of no pixels are read and resampled to the background colour,
// whose first byte is not 0.
TEST(PoseSetSelectSampler, EmptyImagesBecomeBackground) {
  RK_PoseSet set;
  ASSERT_TRUE(FillPoseSet(set, DefaultFixturePoses(), DefaultFixtureReference()));
  for (RK_Image& image : set.model_images) image = RK_Image();
  set.lifter.pose_images[0] = RK_Array2D<unsigned char>();
  RK_OutStream out;
  ASSERT_TRUE(rk_write(out, set));
  RK_PoseSet read;
  ASSERT_TRUE(ReadsBackWhole(out.bytes(), read));
  EXPECT_EQ(read.working_images[1].rows(), 2);
  EXPECT_EQ(read.working_images[1][1][2], RK_Colour::from_u32(RK_MID_GREY));
  EXPECT_EQ(Items(read.pixel_list), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(read.lifter.pose_images[0].rows(), 2);
}

}  // namespace
