#include <gtest/gtest.h>

#include <vector>

#include "detect/XVoteArbiter.h"

namespace {

std::vector<XDetection> Arbitrated(const std::vector<XDetection>& detections, std::int32_t levels) {
  XVoteArbiter arbiter;
  std::vector<XDetection> faces;
  arbiter.Arbitrate(detections, levels, faces);
  return faces;
}

// The expected faces below were worked out by hand from the voting rules
// (and checked with a separate script). For one detection (30, 40, 3) the
// centre (40, 50) votes at levels 1 .. 5 around (58, 72), (48, 60), (40, 50),
// (33, 42) and (28, 35); the centre of mass of those 125 cells lies at
// 69.19, 86.69 in buffer pixels, which is (40.04, 50.17) at the mean level 3.
TEST(XVoteArbiter, OneDetectionGivesItsOwnFace) {
  EXPECT_EQ(Arbitrated({{30, 40, 3}}, 8), (std::vector<XDetection>{{30, 40, 3}}));
  // Votes below level 0 are dropped: (28, 36, 1) votes at levels 0 .. 3 only,
  // whose mean level 1.5 rounds up to 2.
  EXPECT_EQ(Arbitrated({{28, 36, 1}}, 9), (std::vector<XDetection>{{22, 28, 2}}));
  EXPECT_TRUE(Arbitrated({}, 8).empty());
}

// Two detections of one face, two pixels apart or one level apart, form one
// connected group of cells and merge into one face between them.
TEST(XVoteArbiter, NeighbouringDetectionsMerge) {
  EXPECT_EQ(Arbitrated({{30, 40, 3}, {32, 40, 3}}, 8), (std::vector<XDetection>{{31, 40, 3}}));
  // Levels 1 .. 5 and 2 .. 6 average to 3.5, which rounds up.
  EXPECT_EQ(Arbitrated({{30, 40, 3}, {24, 32, 4}}, 8), (std::vector<XDetection>{{24, 32, 4}}));
}

// A smaller face whose window overlaps the first face at its own level is
// removed; a face far away survives.
TEST(XVoteArbiter, OverlapRemoval) {
  EXPECT_EQ(Arbitrated({{30, 40, 3}, {30, 40, 3}, {30, 40, 3}, {60, 70, 1}}, 8),
            (std::vector<XDetection>{{30, 40, 3}}));
  EXPECT_EQ(Arbitrated({{30, 40, 3}, {60, 70, 1}, {150, 40, 3}}, 8),
            (std::vector<XDetection>{{30, 40, 3}, {150, 40, 3}}));
}

// Fuller buckets first; within a bucket, first in, first out.
TEST(XVoteArbiter, BucketOrder) {
  EXPECT_EQ(Arbitrated({{30, 40, 3}, {150, 40, 3}, {300, 40, 3}}, 8),
            (std::vector<XDetection>{{30, 40, 3}, {150, 40, 3}, {300, 40, 3}}));
  EXPECT_EQ(Arbitrated({{300, 40, 3}, {150, 40, 3}, {30, 40, 3}}, 8),
            (std::vector<XDetection>{{300, 40, 3}, {150, 40, 3}, {30, 40, 3}}));
  EXPECT_EQ(Arbitrated({{150, 40, 3}, {300, 40, 3}, {30, 40, 3}, {30, 40, 3}}, 8),
            (std::vector<XDetection>{{30, 40, 3}, {150, 40, 3}, {300, 40, 3}}));
}

// Counts stop at 255: 300 identical detections still give one face where
// they stand, and the arbiter can be used again.
TEST(XVoteArbiter, CountsSaturateAndTheArbiterIsReusable) {
  XVoteArbiter arbiter;
  std::vector<XDetection> faces;
  arbiter.Arbitrate(std::vector<XDetection>(300, XDetection{30, 40, 3}), 8, faces);
  EXPECT_EQ(faces, (std::vector<XDetection>{{30, 40, 3}}));
  arbiter.Arbitrate({{150, 40, 3}}, 8, faces);
  EXPECT_EQ(faces, (std::vector<XDetection>{{150, 40, 3}}));
}

}  // namespace
