#pragma once
// The pose shapes a lifter should build for an old record, computed
// independently of the library's renderer in double precision: each
// landmark lifted onto the mesh triangle the texture polygon map names,
// turned by the pose's rotation, seen by a camera centred on the mesh's
// box at height / (2·tan 0.5°) with a 1-degree field of view on a 512
// square, put in the make_face_x layout and aligned to the frontal
// reference by a least-squares similarity. For lifters whose polygons are
// triangles and whose mesh has no texture image (texture positions then
// scale by the frame, which barycentric weights do not see).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pose/RK_PoseLifter.h"
#include "tests/pose/lifter_mesh_fixtures.h"

class IndependentShapes {
 public:
  explicit IndependentShapes(const RK_PoseLifter& lifter) : m_lifter(lifter) { FrameMesh(); }

  // Pose `pose` seen at `rotation`, in pixels of the 512 frame.
  std::vector<double> Shape(std::int32_t pose, const RK_Vector3D& rotation) const {
    RK_AnnoModel2D model = m_lifter.pose_models[pose];
    double m[3][3];
    lifter_mesh_fixture::DoubleRotation(rotation, m);
    const double tan_half = std::tan(0.5 * kDegree);
    const double distance = m_height / (2.0 * tan_half);
    for (std::int32_t i = 0; i < model.count(); ++i) {
      for (std::int32_t j = 0; j < model[i].count(); ++j) {
        double p[3];
        Lift(model[i][j], p);
        double e[3];
        for (int r = 0; r < 3; ++r) e[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2];
        const double scale = 1.0 / (tan_half * (distance - e[2]));
        model[i][j] = RK_Vector2D(static_cast<float>(((e[0] - m_centre[0]) * scale + 1.0) / 2.0),
                                  static_cast<float>(((e[1] - m_centre[1]) * scale + 1.0) / 2.0));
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
    for (std::size_t i = 0; i < n; ++i) {
      mx += x[2 * i], my += x[2 * i + 1], mu += target[2 * i], mv += target[2 * i + 1];
    }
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
  static constexpr double kDegree = 3.14159265358979323846 / 180.0;

  // The box of every mesh vertex: its height and its centre's x and y (the
  // camera looks down z at that centre).
  void FrameMesh() {
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    for (std::int32_t v = 0; v < m_lifter.mesh.vertices.count(); ++v) {
      const RK_Vector3D& p = m_lifter.mesh.vertices[v];
      const double xyz[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], xyz[k]), high[k] = std::max(high[k], xyz[k]);
    }
    m_height = high[1] - low[1];
    m_centre[0] = (low[0] + high[0]) / 2.0;
    m_centre[1] = (low[1] + high[1]) / 2.0;
  }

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
  double m_height = 0.0;
  double m_centre[2] = {0.0, 0.0};
};
