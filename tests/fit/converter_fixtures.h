#pragma once
// A synthetic face for the converter: a 3-D face whose annotations are the
// full output layout (FACE 19, BROW RIDGE 11, NOSE 24, eyes 7 with the
// centre as point 6, mouth contours 11 in corner, upper lip, corner, lower
// lip order, irises 3), its perspective pictures at known rotations, and a
// converter built from it: template shapes every 10 degrees, a shape model
// trained on pictures every 5 degrees, and a pose estimator over the reduced
// points. Coordinates: x to the picture's right, y up, z away from the
// camera (the nose is nearest); face units, the face about 2.5 tall.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Transform2D.h"
#include "core/RK_Vector3D.h"
#include "core/rotation_angles.h"
#include "fit/RK_AnnoConverter.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_PCA.h"

namespace converter_fixture {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFocal = 760.0f;
constexpr float kDistance = 8.0f;
constexpr float kFrame = 512.0f;

struct Part {
  const char* label;
  std::vector<RK_Vector3D> points;
  std::vector<int> anchors;
  bool open;
};

// n points on an ellipse about (cx, cy) from angle a0 in steps of da (degrees).
inline std::vector<RK_Vector3D> Arc(int n, float cx, float cy, float rx, float ry, float z, double a0, double da) {
  std::vector<RK_Vector3D> points;
  for (int k = 0; k < n; ++k) {
    const double a = (a0 + da * k) * kPi / 180.0;
    points.emplace_back(cx + rx * static_cast<float>(std::cos(a)), cy + ry * static_cast<float>(std::sin(a)), z);
  }
  return points;
}

// A nose from the left nostril up to the bridge (point 12) and down to the
// right nostril; its tip stands out towards the camera.
inline std::vector<RK_Vector3D> Nose() {
  std::vector<RK_Vector3D> points;
  for (int k = 0; k < 24; ++k) {
    const float t = static_cast<float>(k) / 23.0f;
    const float x = -0.25f + 0.5f * t;
    const float height = 1.0f - std::fabs(2.0f * t - 1.0f);
    points.emplace_back(x, -0.25f + 0.6f * height, -0.2f - 0.3f * height);
  }
  return points;
}

// A mouth contour: corner (0), upper lip (1-5), corner (6), lower lip (7-10).
inline std::vector<RK_Vector3D> Mouth(float rx, float ry) { return Arc(11, 0.0f, -0.6f, rx, ry, 0.1f, 180.0, -30.0); }

// An eye: six contour points and the centre as point 6.
inline std::vector<RK_Vector3D> Eye(float cx) {
  std::vector<RK_Vector3D> points = Arc(6, cx, 0.2f, 0.18f, 0.08f, 0.05f, 180.0, -60.0);
  points.emplace_back(cx, 0.2f, 0.05f);
  return points;
}

// The face outline, with its chin (point 0) where the converter's nose rule
// puts it: past the middle of nose points 1 and 23, 1.4 times the way from
// point 12.
inline std::vector<RK_Vector3D> Outline(const std::vector<RK_Vector3D>& nose) {
  std::vector<RK_Vector3D> points = Arc(19, 0.0f, 0.0f, 1.0f, 1.25f, 0.4f, 270.0, 360.0 / 19.0);
  const RK_Vector3D middle = (nose[1] + nose[23]) / 2.0f;
  const RK_Vector3D away = middle - nose[12];
  points[0] = middle + RK_Vector3D(1.4f * away.x, 1.4f * away.y, 1.4f * away.z);
  return points;
}

inline std::vector<Part> FaceParts() {
  return {
      {"FACE", Outline(Nose()), {4, 15}, true},
      {"BROW RIDGE", Arc(11, 0.0f, 0.2f, 0.8f, 0.3f, 0.0f, 170.0, -16.0), {0, 10}, true},
      {"NOSE", Nose(), {}, true},
      {"RIGHT EYE", Eye(-0.4f), {0, 3}, false},
      {"LEFT EYE", Eye(0.4f), {0, 3}, false},
      {"OUTER MOUTH", Mouth(0.35f, 0.15f), {0, 6}, false},
      {"INNER MOUTH", Mouth(0.25f, 0.06f), {0, 6}, false},
      {"RIGHT IRIS", Arc(3, -0.4f, 0.2f, 0.06f, 0.06f, 0.04f, 90.0, 120.0), {}, false},
      {"LEFT IRIS", Arc(3, 0.4f, 0.2f, 0.06f, 0.06f, 0.04f, 90.0, 120.0), {}, false},
  };
}

// The face turned by `angles` (degrees), seen by a pinhole camera at
// kDistance: pixels about `centre`, normalised over `frame`.
inline RK_AnnoModel2D Picture(const RK_Vector3D& angles, const RK_Vector2D& frame, const RK_Vector2D& centre,
                              const std::vector<Part>& parts = FaceParts()) {
  const RK_Matrix m = MatrixFromAngles(angles);
  RK_AnnoModel2D model;
  for (const Part& part : parts) {
    RK_Annotation2D annotation;
    annotation.label = part.label;
    annotation.open = part.open;
    for (int a : part.anchors) annotation.anchors.append(a);
    for (const RK_Vector3D& p : part.points) {
      const float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
      const float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
      const float depth = kDistance + m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
      annotation.append(RK_Vector2D((centre.x + kFocal * x / depth) / frame.x, (centre.y + kFocal * y / depth) / frame.y));
    }
    model.append(annotation);
  }
  return model;
}

inline RK_AnnoModel2D FramePicture(const RK_Vector3D& angles, const std::vector<Part>& parts = FaceParts()) {
  return Picture(angles, RK_Vector2D(kFrame, kFrame), RK_Vector2D(kFrame / 2, kFrame / 2), parts);
}

// The same picture in the reduced layout the fitting works in.
inline RK_AnnoModel2D ReducedPicture(const RK_Vector3D& angles) {
  RK_AnnoModel2D model = FramePicture(angles);
  model.reduce_to_face_x();
  return model;
}

inline RK_Vector Flat(const RK_AnnoModel2D& model) {
  RK_Vector flat;
  model.flatten(RK_Vector2D(kFrame, kFrame), flat, true, -1);
  return flat;
}

// The reduced selection of the 3-D points, about their centroid: the x, y
// and z of every point ride through the reduction as two 2-D models.
inline RK_List<RK_Vector3D> ReducedObjectPoints(const std::vector<Part>& parts = FaceParts()) {
  RK_AnnoModel2D xy, z;
  for (const Part& part : parts) {
    RK_Annotation2D a, b;
    a.label = b.label = part.label;
    for (const RK_Vector3D& p : part.points) {
      a.append(RK_Vector2D(p.x, p.y));
      b.append(RK_Vector2D(p.z, 0.0f));
    }
    xy.append(a);
    z.append(b);
  }
  xy.reduce_to_face_x();
  z.reduce_to_face_x();
  RK_List<RK_Vector2D> planar, depth;
  xy.collect(RK_Vector2D(1, 1), planar, true);
  z.collect(RK_Vector2D(1, 1), depth, true);
  RK_Vector3D centroid;
  for (std::int32_t i = 0; i < planar.count(); ++i) centroid = centroid + RK_Vector3D(planar[i].x, planar[i].y, depth[i].x);
  centroid = centroid / static_cast<float>(planar.count());
  RK_List<RK_Vector3D> points;
  for (std::int32_t i = 0; i < planar.count(); ++i) {
    points.append(RK_Vector3D(planar[i].x, planar[i].y, depth[i].x) - centroid);
  }
  return points;
}

// Template columns -3..3 (first angle) and rows -2..2 (second angle).
inline void FillTemplates(RK_AnnoConverter& converter, const std::vector<Part>& parts = FaceParts()) {
  converter.templates.resize(-2, 2, -3, 3);
  for (std::int32_t r = -2; r <= 2; ++r) {
    for (std::int32_t c = -3; c <= 3; ++c) {
      converter.templates[r][c] = Flat(FramePicture(RK_Vector3D(10.0f * c, 10.0f * r, 0.0f), parts));
    }
  }
}

// x carried onto `target` by their least-squares similarity transform.
inline RK_Vector AlignedTo(const RK_Vector& x, const RK_Vector& target) {
  RK_Vector out = x;
  RK_Transform2D(x, target).apply(out);
  return out;
}

// Pictures every 5 degrees, aligned to the frontal one, so that the modes
// hold only what a similarity transform cannot explain.
inline void TrainShapeModel(RK_AnnoConverter& converter, const std::vector<Part>& parts = FaceParts()) {
  const RK_Vector frontal = Flat(FramePicture(RK_Vector3D(0, 0, 0), parts));
  auto pca = std::make_unique<RK_PCA>();
  for (int y = -25; y <= 25; y += 5) {
    for (int x = -35; x <= 35; x += 5) {
      pca->AddObservation(AlignedTo(Flat(FramePicture(RK_Vector3D(x, y, 0.0f), parts)), frontal));
    }
  }
  pca->Build(99.9f);
  converter.shape_model.Template() = converter.output_template;
  converter.shape_model.layout = converter.output_template.face_layout();
  converter.shape_model.mean_shape = pca->GetMean();
  converter.shape_model.SetStatModel(std::move(pca));
}

// `parts` name the output set's annotations in their order.
inline std::unique_ptr<RK_AnnoConverter> SyntheticConverter(const std::vector<Part>& parts = FaceParts()) {
  auto converter = std::make_unique<RK_AnnoConverter>();
  converter->output_template = FramePicture(RK_Vector3D(0, 0, 0), parts);
  FillTemplates(*converter, parts);
  TrainShapeModel(*converter, parts);
  converter->pose_estimator.SetObjectPoints(ReducedObjectPoints(parts));
  converter->BuildMaps();
  return converter;
}

}  // namespace converter_fixture
