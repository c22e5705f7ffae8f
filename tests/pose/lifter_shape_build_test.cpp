#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseLifter.h"
#include "tests/pose/lifter_mesh_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/pose_set_writers.h"

namespace {

using namespace lifter_mesh_fixture;

constexpr double kDegree = 3.14159265358979323846 / 180.0;

std::vector<unsigned char> LifterBytes(const RK_PoseLifter& lifter, std::int32_t version) {
  RK_OutStream out;
  EXPECT_TRUE(rk_write_lifter(out, lifter, version));
  return out.bytes();
}

struct Printed {
  bool ok;
  std::string out, err;
};

Printed ReadPrinting(const std::vector<unsigned char>& bytes, RK_PoseLifter& lifter) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  RK_InStream in(bytes.data(), bytes.size());
  const bool ok = lifter.Read(in) == &in && in.remaining() == 0;
  return {ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// An on-mesh lifter with barycentric tables for its rotations (version-3
// records then only build the pose shapes).
RK_PoseLifter OnMeshLifter(const std::vector<RK_Vector3D>& rotations) {
  RK_PoseLifter lifter;
  FillOnMeshLifter(lifter, rotations);
  lifter.barycentric_tables.resize(0, static_cast<std::int32_t>(rotations.size()) - 1);
  return lifter;
}

TEST(LifterShapeBuild, VersionThreePrintsOneProgressLinePerPose) {
  const RK_PoseLifter lifter = OnMeshLifter({{0, 0, 0}, {-20.5f, 59.5f, 0}, {10, -30, 5}});
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(lifter, 3), read);
  ASSERT_TRUE(printed.ok);
  EXPECT_EQ(printed.out,
            "Building corresponding posit lists:...\n"
            "1|3) Y0_X0          \r"
            "2|3) Y60_X-21          \r"
            "3|3) Y-30_X10          \r");
  EXPECT_EQ(printed.err, "");
  EXPECT_EQ(read.version, 4);
  ASSERT_EQ(read.PoseShapes().count(), 3);
  // make_face_x keeps seven annotations: 90 points; reduce_to_face_x 50.
  EXPECT_EQ(read.ReferenceShape().length(), 180);
  EXPECT_EQ(read.SecondReferenceShape().length(), 100);
  EXPECT_EQ(read.SecondPoseShapes()[2].length(), 100);
}

TEST(LifterShapeBuild, VersionOneRebuildsTheBarycentricTables) {
  const std::vector<RK_Vector3D> rotations = {{0, 0, 0}, {0, 30, 0}};
  RK_PoseLifter lifter;
  FillOnMeshLifter(lifter, rotations);
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(lifter, 1), read);
  ASSERT_TRUE(printed.ok);
  EXPECT_EQ(printed.err,
            "1|2 Building barys for rotation: (0.,0.,0.)\n"
            "2|2 Building barys for rotation: (0.,30.,0.)\n");
  ASSERT_EQ(read.barycentric_tables.count(), 2u);
  // Each vertex is the weighted sum of its triangle's turned landmarks; the
  // face covers the middle of the grid, so a vertex there lies inside one
  // (weights in [0, 1] adding up to 1) and is reproduced.
  const RK_Matrix m = MatrixFromAngles(rotations[1]);
  RK_List<RK_Vector3D> landmarks;
  for (std::int32_t i = 0; i < read.pose_models[1].points3d.count(); ++i) {
    for (std::int32_t j = 0; j < read.pose_models[1].points3d[i].count(); ++j) {
      landmarks.append(m * read.pose_models[1].points3d[i][j]);
    }
  }
  const std::int32_t middle = (kGridCells / 2) * (kGridCells + 1) + kGridCells / 2;
  const RK_Barys& entry = read.barycentric_tables[1][middle];
  EXPECT_NEAR(entry.weight[0] + entry.weight[1] + entry.weight[2], 1.0f, 1e-4f);
  RK_Vector3D rebuilt(0, 0, 0);
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(entry.weight[c], 0.0f);
    const RK_Vector3D& l = landmarks[entry.triangle.index[c]];
    rebuilt = rebuilt + RK_Vector3D(entry.weight[c] * l.x, entry.weight[c] * l.y, 0.0f);
  }
  const RK_Vector3D vertex = m * read.mesh.vertices[middle];
  EXPECT_NEAR(rebuilt.x, vertex.x, 1e-4f);
  EXPECT_NEAR(rebuilt.y, vertex.y, 1e-4f);
  ASSERT_EQ(read.pose_image_ids.count(), 0);
}

// The shapes built at load against an independent computation in double
// precision: each landmark lifted onto the mesh triangle the texture
// polygon map names, turned by the pose's rotation, seen by a camera at
// height / (2·tan 0.5°) with a 1-degree field of view on a 512 square, put
// in the make_face_x layout and aligned to the frontal reference by a
// least-squares similarity.
class IndependentShapes {
 public:
  explicit IndependentShapes(const RK_PoseLifter& lifter) : m_lifter(lifter) {}

  std::vector<double> Shape(std::int32_t pose, const RK_Vector3D& rotation) const {
    RK_AnnoModel2D model = m_lifter.pose_models[pose];
    double m[3][3];
    DoubleRotation(rotation, m);
    const double distance = kMeshSize / (2.0 * std::tan(0.5 * kDegree));
    for (std::int32_t i = 0; i < model.count(); ++i) {
      for (std::int32_t j = 0; j < model[i].count(); ++j) {
        double p[3];
        Lift(model[i][j], p);
        double e[3];
        for (int r = 0; r < 3; ++r) e[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
        const double depth = distance - e[2];
        const double scale = 1.0 / (std::tan(0.5 * kDegree) * depth);
        model[i][j] = RK_Vector2D(static_cast<float>((e[0] * scale + 1.0) / 2.0),
                                  static_cast<float>((e[1] * scale + 1.0) / 2.0));
      }
    }
    model.make_face_x();
    std::vector<double> flat;
    for (std::int32_t i = 0; i < model.count(); ++i) {
      for (std::int32_t j = 0; j < model[i].count(); ++j) {
        flat.push_back(model[i][j].x * 512.0);
        flat.push_back(model[i][j].y * 512.0);
      }
    }
    return flat;
  }

  // x moved onto target by the least-squares similarity (double).
  static std::vector<double> Aligned(const std::vector<double>& x, const std::vector<double>& target) {
    const std::size_t n = x.size() / 2;
    double mx = 0, my = 0, mu = 0, mv = 0;
    for (std::size_t i = 0; i < n; ++i) mx += x[2 * i], my += x[2 * i + 1], mu += target[2 * i], mv += target[2 * i + 1];
    mx /= n, my /= n, mu /= n, mv /= n;
    double sxx = 0, sa = 0, sb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = x[2 * i] - mx, dy = x[2 * i + 1] - my, du = target[2 * i] - mu, dv = target[2 * i + 1] - mv;
      sxx += dx * dx + dy * dy;
      sa += dx * du + dy * dv;
      sb += dx * dv - dy * du;
    }
    const double a = sa / sxx, b = sb / sxx;
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < n; ++i) {
      const double dx = x[2 * i] - mx, dy = x[2 * i + 1] - my;
      out[2 * i] = a * dx - b * dy + mu;
      out[2 * i + 1] = b * dx + a * dy + mv;
    }
    return out;
  }

 private:
  // The point of the map's triangle over `t`, by its barycentric weights
  // (extended past its edges when the map's rounding picked a neighbour).
  void Lift(const RK_Vector2D& t, double p[3]) const {
    const RK_Polygon& polygon = m_lifter.mesh.polygons[m_lifter.texture_polygon_map[std::lround(t.y * 256.0)]
                                                                                 [std::lround(t.x * 256.0)]];
    double u[3], v[3];
    for (int c = 0; c < 3; ++c) {
      const RK_Vector2D& tc = m_lifter.mesh.texture_coords[polygon.corners[c].texture];
      u[c] = tc.x, v[c] = tc.y;
    }
    const double det = (u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]);
    const double w1 = ((t.x - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (t.y - v[0])) / det;
    const double w2 = ((u[1] - u[0]) * (t.y - v[0]) - (t.x - u[0]) * (v[1] - v[0])) / det;
    const double w[3] = {1.0 - w1 - w2, w1, w2};
    for (int k = 0; k < 3; ++k) {
      p[k] = 0.0;
      for (int c = 0; c < 3; ++c) {
        const RK_Vector3D& vertex = m_lifter.mesh.vertices[polygon.corners[c].vertex];
        p[k] += w[c] * (k == 0 ? vertex.x : k == 1 ? vertex.y : vertex.z);
      }
    }
  }

  const RK_PoseLifter& m_lifter;
};

TEST(LifterShapeBuild, ShapesAgreeWithAnIndependentProjection) {
  const std::vector<RK_Vector3D> rotations = {{0, 30, 0}, {0, 0, 0}, {20, -30, 5}, {-15, 10, -8}};
  RK_PoseLifter read;
  const Printed printed = ReadPrinting(LifterBytes(OnMeshLifter(rotations), 2), read);
  ASSERT_TRUE(printed.ok);
  const IndependentShapes independent(read);
  const std::vector<double> reference = independent.Shape(1, RK_Vector3D(0, 0, 0));
  ASSERT_EQ(static_cast<std::size_t>(read.ReferenceShape().length()), reference.size());
  for (std::size_t i = 0; i < reference.size(); ++i) {
    ASSERT_NEAR(read.ReferenceShape()[static_cast<std::int32_t>(i)], reference[i], 0.01) << i;
  }
  for (std::int32_t k = 0; k < 4; ++k) {
    const std::vector<double> expected =
        IndependentShapes::Aligned(independent.Shape(k, rotations[static_cast<std::size_t>(k)]), reference);
    const RK_Vector& built = read.PoseShapes()[k];
    ASSERT_EQ(static_cast<std::size_t>(built.length()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(built[static_cast<std::int32_t>(i)], expected[i], 0.01) << "pose " << k << " value " << i;
    }
  }
  // The pose index of a face seen as pose 2 is 2.
  RK_AnnoModel2D seen = read.pose_models[2];
  seen.make_face_x();
  seen.unflatten(RK_Vector2D(512, 512), read.PoseShapes()[2], true);
  EXPECT_EQ(read.PoseIndex(RK_Vector2D(512, 512), seen), 2u);
}

// The built shapes are those a version-4 record would store: writing the
// lifter back as version 4 reads the same shapes without building.
TEST(LifterShapeBuild, BuiltShapesRoundTripAsVersionFour) {
  RK_PoseLifter built;
  ASSERT_TRUE(ReadPrinting(LifterBytes(OnMeshLifter({{0, 0, 0}, {0, 25, 0}}), 3), built).ok);
  RK_PoseLifter stored;
  const Printed printed = ReadPrinting(LifterBytes(built, 4), stored);
  ASSERT_TRUE(printed.ok);
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.err, "");
  ASSERT_EQ(stored.PoseShapes().count(), 2);
  for (std::int32_t i = 0; i < stored.ReferenceShape().length(); ++i) {
    EXPECT_EQ(stored.PoseShapes()[1][i], built.PoseShapes()[1][i]);
  }
}

TEST(LifterShapeBuild, EveryTruncationOfAnOldRecordFails) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool fails = FailsOnEveryTruncation<RK_PoseLifter>(LifterBytes(OnMeshLifter({{0, 0, 0}, {10, 20, 0}}), 1));
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fails);
}

// A record whose derivations would cost too much is refused before they
// start: many poses over a large mesh (tables), or many landmarks (work).
TEST(LifterShapeBuild, RefusesDerivationsBeyondTheLimits) {
  const std::int32_t poses = 300;
  RK_PoseLifter many_vertices = OnMeshLifter(std::vector<RK_Vector3D>(poses, RK_Vector3D(0, 0, 0)));
  while (static_cast<std::int64_t>(many_vertices.mesh.vertices.count()) * poses <= RK_PoseLifter::kMaxBarycentricEntries) {
    many_vertices.mesh.vertices.append(RK_Vector3D(0, 0, 0));
  }
  RK_PoseLifter many_landmarks = OnMeshLifter({{0, 0, 0}, {0, 10, 0}});
  RK_AnnoModel2D3D& pose = many_landmarks.pose_models[1];
  for (std::int32_t j = 0; j < 4000; ++j) {
    pose[0].append(RK_Vector2D(0.5f, 0.5f));
    pose.points3d[0].append(RK_Vector3D(0, 0, 0));
  }
  const RK_PoseLifter* refused[] = {&many_vertices, &many_landmarks};
  for (const RK_PoseLifter* lifter : refused) {
    RK_PoseLifter read;
    const Printed printed = ReadPrinting(LifterBytes(*lifter, 1), read);
    EXPECT_FALSE(printed.ok);
    EXPECT_EQ(printed.out + printed.err, "") << "refused before any derivation";
  }
}

}  // namespace
