#pragma once
// PackFigures: measurements of the built models on held-back annotations
// (the calibration part): the output shape model's reconstruction error,
// the agreement of the pose index's yaw with the converter's POSIT yaw, and
// the head check on hand-annotated faces and on face-free windows.
// Thread safety: none (the estimator, mesh, finder and cascade are used).

#include <string>
#include <vector>

#include "core/RK_Array2D.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/XFaceFinder.h"
#include "fit/RK_AnnoConverter.h"
#include "pose/RK_AutoMesh.h"
#include "pose/RK_PoseLifter.h"
#include "tools/model_pack/HandFaces.h"

// Angles in degrees that the converter's pose estimator finds for an
// output-layout shape (its reduced points about their centroid), as Convert
// does; false when the estimator refuses them.
bool PositAngles(RK_AnnoConverter& converter, const RK_AnnoModel2D& shape, RK_Vector3D& angles);

// The mean over `shapes` of the mean point error of the shape model's
// reconstruction (projection onto the model, no limit) divided by the
// distance between the outer eye corners.
double ReconstructionError(const RK_ShapeModel2D& model, const std::vector<RK_AnnoModel2D>& shapes);

// The fraction of `shapes` (output layout, pixels) whose POSIT yaw is
// within `degrees` of the yaw of the pose index of the shape reduced and
// converted, as the pipeline would see it.
double YawAgreement(RK_AnnoConverter& converter, const RK_PoseLifter& lifter, const std::vector<RK_AnnoModel2D>& shapes,
                    float degrees);

// True when two of the reduced points of `shape` (output layout) lie within
// `distance` of each other (a closed mouth's inner lips, for example).
bool HasCoincidentReducedPoints(const RK_AnnoModel2D& shape, float distance);

// The mean over `shapes` (output layout, pixels) of the mean distance of the
// 68 iBUG points between a shape and its reduced points converted back to
// the output set, divided by the outer-eye-corner distance: what the
// converter alone adds to the landmark error of a perfect fit.
double ConversionError(RK_AnnoConverter& converter, const std::vector<RK_AnnoModel2D>& shapes);

struct HeadCheckTally {
  int tried = 0;
  int warped = 0;
  int neural = 0;          // accepted by CheckHead
  int cascade = 0;         // refused by CheckHead, accepted by the verify cascade
  int cascade_alone = 0;   // accepted by the verify cascade, whatever CheckHead said
  double box_heights = 0;  // sum of the verify cascade's box heights, fractions of the image
  int accepted() const { return neural + cascade; }
};

// The engine's working picture of a grey file: bottom row first. Empty when
// the file cannot be read.
RK_Array2D<unsigned char> WorkingGrey(const std::string& path);

// The head check as the pipeline runs it on `model` (normalised in
// `working`): pose index, warp with the negated rotation, CheckHead, then
// the verify cascade. `canonical` receives the canonical image.
void CheckHeadOf(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder, RK_CascadeClassifier& verify,
                 const RK_Array2D<unsigned char>& working, RK_AnnoModel2D model,
                 RK_Array2D<unsigned char>& canonical, HeadCheckTally& tally);

// The head check on the hand points of `faces`.
HeadCheckTally CheckHandFaces(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder,
                              RK_CascadeClassifier& verify, const std::vector<HandFace>& faces);

// The head check on the output template placed in `windows_per_picture`
// square windows (a third to two thirds of the shorter side, positions from
// `seed`) of each picture.
HeadCheckTally CheckFacefreeWindows(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder,
                                    RK_CascadeClassifier& verify, const RK_AnnoModel2D& frontal,
                                    const std::vector<std::string>& pictures, int windows_per_picture, unsigned seed);
