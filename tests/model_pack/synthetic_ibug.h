#pragma once
// A synthetic 68-point face in iBUG order for the model-pack tests (no
// research data): pixel positions, y down, in a 200 x 200 picture, the
// subject's right on the picture's left; jaw, brows, eyes and lips on
// ellipses, the nose bridge on a vertical line. Its .pts text, and pictures
// of the mean face built from it at known rotations, as pixel annotations.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/model_pack/FacePoints.h"
#include "tools/model_pack/MeanFace3D.h"

namespace synthetic_ibug {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSide = 200;

// n points on an ellipse about (cx, cy) from angle a0 to a1 (degrees, y down).
inline void Arc(Ibug68& f, int first, int n, float cx, float cy, float rx, float ry, double a0, double a1) {
  for (int k = 0; k < n; ++k) {
    const double a = (a0 + (a1 - a0) * k / (n - 1)) * kPi / 180.0;
    f[static_cast<std::size_t>(first + k)] = {cx + rx * static_cast<float>(std::cos(a)), cy + ry * static_cast<float>(std::sin(a))};
  }
}

inline Ibug68 Face() {
  Ibug68 f{};
  Arc(f, 0, 17, 100, 90, 60, 75, 180, 0);        // jaw: picture-left, under the chin, picture-right
  Arc(f, 17, 5, 72, 72, 22, 8, 190, 350);        // subject's right brow
  Arc(f, 22, 5, 128, 72, 22, 8, 190, 350);       // left brow
  for (int k = 0; k < 4; ++k) f[static_cast<std::size_t>(27 + k)] = {100, 85 + 9.0f * k};
  Arc(f, 31, 5, 100, 116, 12, 4, 180, 0);        // nose foot, picture-left to right, under the tip
  const float eye_y = 88;
  for (int side = 0; side < 2; ++side) {
    const float cx = side == 0 ? 74.0f : 126.0f;
    const int first = side == 0 ? 36 : 42;
    // from the picture-left corner over the upper lid and back under it
    for (int k = 0; k < 6; ++k) {
      const double a = (180.0 + 60.0 * k) * kPi / 180.0;
      f[static_cast<std::size_t>(first + k)] = {cx + 11 * static_cast<float>(std::cos(a)), eye_y + 4 * static_cast<float>(std::sin(a))};
    }
  }
  Arc(f, 48, 7, 100, 140, 22, 9, 180, 360);      // outer upper lip 48..54
  Arc(f, 55, 5, 100, 140, 22, 10, 30, 150);      // outer lower lip 55..59, picture-right to left
  Arc(f, 60, 5, 100, 140, 15, 3, 180, 360);      // inner upper lip 60..64
  Arc(f, 65, 3, 100, 140, 15, 4, 45, 135);       // inner lower lip 65..67
  return f;
}

inline std::string PtsText(const Ibug68& f) {
  std::string text = "version: 1\nn_points: 68\n{\n";
  char line[64];
  for (const PixelPoint& p : f) {
    std::snprintf(line, sizeof line, "%.3f %.3f\n", p.x, p.y);
    text += line;
  }
  return text + "}\n";
}

// The mean face of the synthetic face alone.
inline MeanFace3D Mean() { return BuildMeanFace3D({Face()}); }

// The mean face's picture at `angles` as a pixel annotation (y down).
inline Ibug68 PictureAt(const MeanFace3D& face, const RK_Vector3D& angles) {
  const std::array<RK_Vector2D, kIbugPoints> picture = ProjectIbug(face, angles);
  Ibug68 points{};
  for (std::size_t i = 0; i < picture.size(); ++i) {
    points[i] = {picture[i].x * MeanFace3D::kFrame, (1.0f - picture[i].y) * MeanFace3D::kFrame};
  }
  return points;
}

// Output-layout shapes (pixels, y up) of pictures every 10 degrees of yaw
// and pitch.
inline std::vector<RK_AnnoModel2D> TrainingShapes(const MeanFace3D& face) {
  std::vector<RK_AnnoModel2D> shapes;
  for (int yaw = -40; yaw <= 40; yaw += 10) {
    for (int pitch = -20; pitch <= 20; pitch += 10) {
      shapes.push_back(OutputModelFromPixels(PictureAt(face, RK_Vector3D(pitch, yaw, 0)), 1, 1));
    }
  }
  return shapes;
}

}  // namespace synthetic_ibug
