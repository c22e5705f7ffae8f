#pragma once
// LandmarkFigures: the landmark fit measured as the engine runs it, on
// hand-annotated photographs (the calibration part): head search on the
// whole colour picture, the start on the eye guesses, the four Refine
// passes of the library's RK_RegressorCascade, FitError, and the library's
// converter to the output set. Errors are in outer-eye-corner distances
// (iBUG 36 and 45): the mean over the 68 iBUG points (each taken from its
// output point), the eye centres (centres of the RIGHT EYE and LEFT EYE
// boxes of the output set, against the same of the hand annotation, in
// distances between those hand eye centres), and the mean over the reduced
// points the cascade fits. Thread safety: none (the models are used).

#include <string>
#include <vector>

#include "detect/RK_CascadeClassifier.h"
#include "fit/RK_AnnoConverter.h"
#include "fit/RK_FitErrorModel.h"
#include "fit/RK_RegressorCascade.h"
#include "tools/model_pack/HandFaces.h"
#include "tools/trainer/Progress.h"

// One measured face.
struct FaceFit {
  bool afw = false;
  double reduced = 0.0;   // mean reduced-point error
  double reduced_first_pass = 0.0;  // the same after the first Refine pass
  double points68 = 0.0;  // mean error over the 68 points
  double offset_x = 0.0, offset_y = 0.0;  // their mean offset from the hand points (x right, y down)
  double right_eye = 0.0, left_eye = 0.0;
  float fit_error = 0.0f;  // |FitError|
};

struct FitFigures {
  int pictures = 0, no_head = 0, wrong_head = 0, unreadable = 0;
  std::vector<FaceFit> fits;
};

// Every face of `faces` as the engine fits it.
FitFigures MeasureFits(const std::vector<HandFace>& faces, RK_CascadeClassifier& head, RK_RegressorCascade& cascade,
                       RK_FitErrorModel& fit_error, RK_AnnoConverter& converter, Progress* progress);

// The figures as lines of text: counts, the mean and 95th percentile of the
// 68-point error (all, Helen, AFW), the share within 0.08, the eye shares
// (both within 0.05, worse within 0.10), the reduced-point error and the
// reduced-point error after the first and after all four passes, and the
// rank correlation of the fit error with the 68-point error.
std::string DescribeFigures(const FitFigures& figures);
