/*
 * Builds a symmetric mean face from 68-point annotations and derives pictures and 3-D point lists
 * from it. Annotations become flat vectors with y up, are joined by their mirror images and
 * repeatedly aligned to a running mean; the fixed depth table then supplies z. For the output
 * layout the face travels as two parallel 2-D models, one for x and y and one for depth, which
 * must go through the same reductions and selections so that equal positions still mean the same
 * point.
 */
#include "tools/model_pack/MeanFace3D.h"

#include <cmath>

#include "core/RK_Transform2D.h"
#include "core/rotation_angles.h"

namespace {

// The number of rounds is fixed; there is no test for convergence.
constexpr int kProcrustesRounds = 4;
// Millimetres per eye distance (the eye centres of an adult are about 63 mm
// apart); the depth table is kept in millimetres, which are easier to judge.
constexpr float kEyeDistanceMm = 63.0f;

// Depth in millimetres behind the outer eye corners (negative: in front),
// from typical adult head proportions.
constexpr float kDepthMm[kIbugPoints] = {
    // jaw 0..16, from the picture-left ear down to the chin and up again
    70, 58, 45, 30, 16, 4, -6, -12, -14, -12, -6, 4, 16, 30, 45, 58, 70,
    // brows 17..26
    -2, -8, -12, -14, -15, -15, -14, -12, -8, -2,
    // nose bridge 27..30 and foot 31..35
    -12, -17, -22, -27, -8, -13, -16, -13, -8,
    // eyes 36..41, 42..47 (outer corner, upper lid, inner corner, lower lid)
    0, -7, -9, -5, -8, -6, -5, -9, -7, 0, -6, -8,
    // outer mouth 48..59
    -2, -10, -15, -17, -15, -10, -2, -10, -14, -15, -14, -10,
    // inner mouth 60..67
    -4, -12, -14, -12, -4, -11, -13, -11};

RK_Vector2D At(const RK_Vector& flat, int i) { return RK_Vector2D(flat[2 * i], flat[2 * i + 1]); }

// Averages the six outline points of one eye, starting at 36 or 42.
RK_Vector2D EyeCentre(const RK_Vector& flat, int first) {
  RK_Vector2D sum(0, 0);
  for (int i = first; i < first + 6; ++i) sum = sum + At(flat, i);
  return sum * (1.0f / 6.0f);
}

// `flat` moved so that its eye centres are (-0.5, 0) and (0.5, 0).
RK_Vector Normalise(const RK_Vector& flat) {
  const RK_Vector2D right = EyeCentre(flat, 36), left = EyeCentre(flat, 42);
  RK_Vector source(4), target(4);
  source[0] = right.x, source[1] = right.y, source[2] = left.x, source[3] = left.y;
  target[0] = -0.5f, target[1] = 0.0f, target[2] = 0.5f, target[3] = 0.0f;
  // The transform is fitted to the two eye centres alone and then applied to all the points, so
  // the rest of the face follows without influencing it.
  const RK_Transform2D t(source, target);
  RK_Vector out(flat.length());
  for (int i = 0; i < kIbugPoints; ++i) {
    const RK_Vector2D p = t.apply(At(flat, i));
    out[2 * i] = p.x;
    out[2 * i + 1] = p.y;
  }
  return out;
}

// Unlike Normalise, this fits the transform to the whole shape, so each point has a say in the
// alignment.
RK_Vector AlignTo(const RK_Vector& x, const RK_Vector& target) {
  const RK_Transform2D t(x, target);
  RK_Vector out(x.length());
  for (int i = 0; i < x.length() / 2; ++i) {
    const RK_Vector2D p = t.apply(At(x, i));
    out[2 * i] = p.x;
    out[2 * i + 1] = p.y;
  }
  return out;
}

// The output layout's 3-D points as two 2-D models: (x, y) and (z, 0).
void LayoutModels(const MeanFace3D& face, RK_AnnoModel2D& xy, RK_AnnoModel2D& z) {
  std::array<RK_Vector2D, kIbugPoints> planar, depth;
  for (std::size_t i = 0; i < face.points.size(); ++i) {
    planar[i] = RK_Vector2D(face.points[i].x, face.points[i].y);
    // The layout mapping takes 2-D points, so depth rides in x with a zero y and is read back from
    // x later.
    depth[i] = RK_Vector2D(face.points[i].z, 0.0f);
  }
  xy = OutputModelFrom68(planar);
  z = OutputModelFrom68(depth);
}

RK_List<RK_Vector3D> Centred(const RK_AnnoModel2D& xy, const RK_AnnoModel2D& z) {
  RK_List<RK_Vector2D> planar, depth;
  xy.collect(RK_Vector2D(1, 1), planar, true);
  z.collect(RK_Vector2D(1, 1), depth, true);
  RK_Vector3D centroid;
  // The two lists are paired by position, which holds only while both models have the same
  // annotations in use.
  for (std::int32_t i = 0; i < planar.count(); ++i) centroid = centroid + RK_Vector3D(planar[i].x, planar[i].y, depth[i].x);
  centroid = centroid / static_cast<float>(planar.count());
  RK_List<RK_Vector3D> points;
  for (std::int32_t i = 0; i < planar.count(); ++i) {
    points.append(RK_Vector3D(planar[i].x, planar[i].y, depth[i].x) - centroid);
  }
  return points;
}

}  // namespace

const std::array<float, kIbugPoints>& IbugDepths() {
  // Built once, on the first call. The nose tip, point 30, gets -27 / 63, about -0.43 eye
  // distances, so it lies in front of the outer eye corners.
  static const std::array<float, kIbugPoints> depths = [] {
    std::array<float, kIbugPoints> d{};
    for (int i = 0; i < kIbugPoints; ++i) d[static_cast<std::size_t>(i)] = kDepthMm[i] / kEyeDistanceMm;
    return d;
  }();
  return depths;
}

RK_Vector FlatIbug(const Ibug68& points) {
  RK_Vector flat(2 * kIbugPoints);
  for (int i = 0; i < kIbugPoints; ++i) {
    flat[2 * i] = points[static_cast<std::size_t>(i)].x;
    // Pixel rows grow downwards; negating them makes a higher point have the larger y, and the
    // values stay in pixels.
    flat[2 * i + 1] = -points[static_cast<std::size_t>(i)].y;
  }
  return flat;
}

RK_Vector MirroredFlatIbug(const RK_Vector& flat) {
  RK_Vector out(flat.length());
  for (int i = 0; i < kIbugPoints; ++i) {
    const int m = MirroredIbug(i);
    // Negating x alone would leave right-side indices on the left side. Writing to the partner's
    // slot keeps each index on its own facial feature: point 36 at x = 5 becomes point 45 at x =
    // -5.
    out[2 * m] = -flat[2 * i];
    out[2 * m + 1] = flat[2 * i + 1];
  }
  return out;
}

MeanFace3D BuildMeanFace3D(const std::vector<Ibug68>& faces) {
  std::vector<RK_Vector> shapes;
  for (const Ibug68& face : faces) {
    shapes.push_back(FlatIbug(face));
    shapes.push_back(MirroredFlatIbug(shapes.back()));
  }
  // The first shape only seeds the reference, so at least one face is needed.
  RK_Vector mean = Normalise(shapes.front());
  for (int round = 0; round < kProcrustesRounds; ++round) {
    RK_Vector sum(mean.length());
    for (const RK_Vector& shape : shapes) {
      const RK_Vector aligned = AlignTo(shape, mean);
      for (std::int32_t k = 0; k < sum.length(); ++k) sum[k] += aligned[k];
    }
    sum *= 1.0f / static_cast<float>(shapes.size());
    // Bringing the eye centres back to their fixed places each round stops the mean from drifting
    // in size, tilt or position, and leaves it in the units the depth table uses.
    mean = Normalise(sum);
  }
  MeanFace3D face;
  for (int i = 0; i < kIbugPoints; ++i) {
    face.points[static_cast<std::size_t>(i)] = RK_Vector3D(mean[2 * i], mean[2 * i + 1], IbugDepths()[static_cast<std::size_t>(i)]);
  }
  return face;
}

std::array<RK_Vector2D, kIbugPoints> ProjectIbug(const MeanFace3D& face, const RK_Vector3D& angles) {
  const RK_Matrix m = MatrixFromAngles(angles);
  const float f = MeanFace3D::kFocal, frame = MeanFace3D::kFrame;
  std::array<RK_Vector2D, kIbugPoints> picture;
  for (std::size_t i = 0; i < face.points.size(); ++i) {
    const RK_Vector3D& p = face.points[i];
    const float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z;
    const float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z;
    // Positive z points away from the camera, so it adds to the distance: an unturned nose tip at
    // z = -0.43 has depth 7.57 and is enlarged slightly more than the eye corners at depth 8.
    const float depth = MeanFace3D::kDistance + m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z;
    // The origin lands at (0.5, 0.5). An unturned point at x = 0.5 and z = 0 lands at 256 + 760 *
    // 0.5 / 8 = 303.5 pixels, or about 0.593 of the frame.
    picture[i] = RK_Vector2D((frame / 2 + f * x / depth) / frame, (frame / 2 + f * y / depth) / frame);
  }
  return picture;
}

RK_AnnoModel2D PictureOf(const MeanFace3D& face, const RK_Vector3D& angles) {
  return OutputModelFrom68(ProjectIbug(face, angles));
}

RK_Vector FrameFlat(const RK_AnnoModel2D& model) {
  RK_Vector flat;
  model.flatten(RK_Vector2D(MeanFace3D::kFrame, MeanFace3D::kFrame), flat, true, -1);
  return flat;
}

std::vector<std::vector<RK_Vector3D>> OutputPoints3D(const MeanFace3D& face) {
  RK_AnnoModel2D xy, z;
  LayoutModels(face, xy, z);
  std::vector<std::vector<RK_Vector3D>> points(static_cast<std::size_t>(xy.count()));
  for (std::int32_t a = 0; a < xy.count(); ++a) {
    for (std::int32_t p = 0; p < xy[a].count(); ++p) {
      points[static_cast<std::size_t>(a)].emplace_back(xy[a][p].x, xy[a][p].y, z[a][p].x);
    }
  }
  return points;
}

RK_List<RK_Vector3D> ReducedObjectPoints(const MeanFace3D& face) {
  RK_AnnoModel2D xy, z;
  LayoutModels(face, xy, z);
  // Both models are reduced alike, or depths would be paired with the wrong points.
  xy.reduce_to_face_x();
  z.reduce_to_face_x();
  return Centred(xy, z);
}

RK_List<RK_Vector3D> LayoutObjectPoints(const MeanFace3D& face, int annotations) {
  RK_AnnoModel2D xy, z;
  LayoutModels(face, xy, z);
  // The flag is set in both models together. A number at or above the annotation count keeps them
  // all.
  for (std::int32_t a = 0; a < xy.count(); ++a) xy[a].used = z[a].used = a < annotations;
  return Centred(xy, z);
}
