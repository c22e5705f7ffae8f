#pragma once
// LandmarkEvaluation: hand-annotated photographs run through the library's
// exports with fine detail (LibraryFineDetail), measured against their 68
// hand-made points, and face-free photographs counted for the head check.
//
// Whether the head search found the annotated face is decided with the
// engine's own head search on the picture (the head cascade of the same
// KTR.data, default detection parameters): the exports hand out no box when
// the head check refuses, so a refused face's box is only known that way.
// The box it keeps holds both true eye centres: this face's head; another box:
// another face's (or the background's).
//
// The exports do not hand out the pose; the pose index is taken from the
// exported output set with the pose lifter of the same KTR.data, the step
// the engine runs on that set. Its yaw is compared with POSIT's yaw on the
// hand points (the converter's mean 3-D face).
//
// Errors: 68-point error, the mean distance of each iBUG point's output
// point from the hand point over the outer-eye-corner distance (iBUG 36 and
// 45); eye errors, PV_GetEyes against the mean of each eye's six hand
// points over the distance between those means; six-point eye errors, the
// mean of each eye's six fitted points (the output points of iBUG 36-41 and
// 42-47) against the same hand means, so that both sides take the eye
// centre alike (the exports give the centre of each eye annotation's
// bounding box instead). Both eye errors are also taken over the
// outer-eye-corner distance, the normaliser of the 68-point error and of
// the 300-W "inter-ocular distance" (about 1.4 times the distance between
// the eye centres, so the same miss is a smaller share of it). The mean offset of the 68 points shows a shift
// common to the faces: a fitter that does not learn the annotation's own
// placement (its left-right offset, say) misses every face the same way.
// Thread safety: none (the models are used).

#include <memory>
#include <string>
#include <vector>

#include "engine/RK_Engine.h"
#include "tools/model_pack/HandFaces.h"
#include "tools/model_pack/LibraryFineDetail.h"

enum class HeadFound { kNone, kOther, kThisFace };

struct FaceEvaluation {
  std::string name;
  bool afw = false;
  bool readable = true;
  HeadFound head = HeadFound::kNone;  // the engine's head search in-process
  bool library_head = false;          // the exports report a head
  int code = 0;                       // PV_ProcessImage with fine detail
  // When code is 1:
  double points68 = 0.0, right_eye = 0.0, left_eye = 0.0;
  double worse_six_point_eye = 0.0;
  // The worse of the two eye errors (exported, six-point) over the
  // outer-eye-corner distance.
  double worse_eye_outer = 0.0, worse_six_point_eye_outer = 0.0;
  // The mean of the 68 points' offsets (fitted - hand, x to the right, y
  // down) over the outer-eye-corner distance: a shift of the whole shape.
  double offset_x = 0.0, offset_y = 0.0;
  bool posed = false;  // POSIT found angles on the hand points
  float pose_yaw = 0.0f, posit_yaw = 0.0f;
};

struct FacefreeCounts {
  float minprop = 0.2f;  // the smallest head searched, of the picture height
  int pictures = 0, heads = 0, accepted = 0;
};

class LandmarkEvaluation {
 public:
  // Null with a message when KTR.data of `models_dir` does not load.
  static std::unique_ptr<LandmarkEvaluation> Open(const std::string& models_dir, std::string& error);

  FaceEvaluation Measure(LibraryFineDetail& library, const HandFace& face);
  // Counts a face-free photograph: a head, and the head check accepting it.
  void MeasureFacefree(LibraryFineDetail& library, const std::string& picture, FacefreeCounts& counts);

 private:
  LandmarkEvaluation() = default;
  // The exported annotations as the output set in fractions of the picture
  // (x from the left, y from the bottom); false when they do not match the
  // converter's output template.
  bool OutputSet(const FineDetailResult& result, int rows, int cols, RK_AnnoModel2D& set) const;
  void MeasureFit(const FineDetailResult& result, const HandFace& face, int rows, int cols, FaceEvaluation& e);

  std::unique_ptr<RK_Engine> m_engine = std::make_unique<RK_Engine>();
};

// The figures as text: head search, fine detail returning 1, 68-point
// error (all, Helen, AFW), eyes, pose and the head check on face-free
// photographs (under each smallest head searched), each against its target; over the faces whose head was found
// and over all faces.
std::string DescribeEvaluation(const std::vector<FaceEvaluation>& faces, const std::vector<FacefreeCounts>& facefree);

// One line per face: name, head, result, errors and yaws.
std::string DescribePerFace(const std::vector<FaceEvaluation>& faces);
