#pragma once
// MeanFace3D: the model pack's mean 3-D face, for the pose estimators, the
// template shapes, the pose shapes and the head mesh. Its x and y are the
// mean of the aligned 2-D training annotations (each also mirrored, so the
// face is symmetric); its depth is a hand-set profile, one value per iBUG
// point, in the same units. Frame: x to the picture's right, y up, z away
// from the camera (the nose tip is nearest), the eye centres 1 apart and
// level, their mid-point at the origin.
//
// Pictures of the face are perspective views as the converter's template
// shapes use them: the face turned by MatrixFromAngles(angles) about its
// origin, kDistance in front of a camera of focal length kFocal, centred in
// a square frame. Thread safety: no state.

#include <array>
#include <vector>

#include "core/RK_List.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_AnnoModel2D.h"
#include "tools/model_pack/FacePoints.h"

struct MeanFace3D {
  static constexpr float kFocal = 760.0f;
  static constexpr float kDistance = 8.0f;
  static constexpr float kFrame = 512.0f;

  std::array<RK_Vector3D, kIbugPoints> points;
};

// The depth profile: z of each iBUG point, in eye distances, relative to the
// outer eye corners.
const std::array<float, kIbugPoints>& IbugDepths();

// 68 points as a flat vector x0, y0, ... with y up (pixel rows negated).
RK_Vector FlatIbug(const Ibug68& points);

// A flat 68-point shape seen in a mirror: x negated, points swapped.
RK_Vector MirroredFlatIbug(const RK_Vector& flat);

// The mean face of `faces` (at least one): generalised Procrustes over the
// faces and their mirror images, then the depth profile.
MeanFace3D BuildMeanFace3D(const std::vector<Ibug68>& faces);

// The iBUG points of the face turned by `angles` (degrees), in the
// normalised coordinates of the square frame.
std::array<RK_Vector2D, kIbugPoints> ProjectIbug(const MeanFace3D& face, const RK_Vector3D& angles);

// The output set of that picture.
RK_AnnoModel2D PictureOf(const MeanFace3D& face, const RK_Vector3D& angles);

// The flat vector of the used points of `model` in pixels of the frame.
RK_Vector FrameFlat(const RK_AnnoModel2D& model);

// The 3-D points of the output layout, one list per annotation.
std::vector<std::vector<RK_Vector3D>> OutputPoints3D(const MeanFace3D& face);

// The points of the reduced layout (reduce_to_face_x of the output layout),
// in order, about their centroid: the pose estimator's model points.
RK_List<RK_Vector3D> ReducedObjectPoints(const MeanFace3D& face);

// The points of the first `annotations` annotations of the output layout, in
// order, about their centroid.
RK_List<RK_Vector3D> LayoutObjectPoints(const MeanFace3D& face, int annotations);
