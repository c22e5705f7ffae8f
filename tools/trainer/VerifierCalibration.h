#pragma once
// VerifierCalibration: the operating point of the two verifiers "face17c"
// and "face18c". Both answer "face" when their output is above 0; lowering
// the bias of a network's output unit by d raises that threshold to d on the
// output's weighted sum. Calibration lowers both biases together by a step
// of a grid (0, 0.05, ... 2): among the steps at which CheckHead still
// accepts at least the wanted share of the calibration faces' canonical
// crops, the smallest that rejects the most face-free crops, so that the
// finder keeps its hit rate on faces it was never trained on, rejects as much
// of everything else as that allows, and gives up no faces for nothing.
// Thread safety: none.

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/trainer/TrainedFinder.h"

struct CalibrationStep {
  double shift = 0;
  double faces_accepted = 0;     // share of the face crops CheckHead accepts
  double facefree_rejected = 0;  // share of the face-free crops it rejects
};

struct VerifierCalibration {
  double shift = 0;                    // the step chosen
  std::vector<CalibrationStep> steps;  // every step measured, in grid order
};

// Measures the grid on `weights` (left unchanged) until the acceptance falls
// below `acceptance`, and chooses with ChooseShift.
VerifierCalibration CalibrateVerifiers(const NetworkWeights& weights, const std::vector<cv::Mat>& face_crops,
                                       const std::vector<cv::Mat>& facefree_crops, double acceptance);

// Of the steps before the first that accepts less than `acceptance`, the
// smallest shift with the highest face-free rejection (0 when no step is
// left).
double ChooseShift(const std::vector<CalibrationStep>& steps, double acceptance);

// Lowers the verifiers' output biases by `shift`. The output unit's bias is
// the network's last weight (its bias connection comes last, and the output
// is the last unit).
void ShiftVerifierBiases(NetworkWeights& weights, double shift);
