/*
 * Measures CheckHead on both crop sets at growing bias shifts, building a new finder from a
 * shifted copy of the weights at each step, then picks one shift from the recorded steps.
 */
#include "tools/trainer/VerifierCalibration.h"

#include <memory>

#include "tools/trainer/Validation.h"

namespace {

constexpr double kShiftStep = 0.05, kLargestShift = 2.0;

double share(std::size_t count, std::size_t of) { return of ? static_cast<double>(count) / of : 0.0; }

}  // namespace

void ShiftVerifierBiases(NetworkWeights& weights, double shift) {
  for (const char* key : {"face17c", "face18c"}) {
    std::vector<float>& w = weights.at(key);
    w.back() = static_cast<float>(w.back() - shift);
  }
}

VerifierCalibration CalibrateVerifiers(const NetworkWeights& weights, const std::vector<cv::Mat>& face_crops,
                                       const std::vector<cv::Mat>& facefree_crops, double acceptance) {
  VerifierCalibration result;
  // Multiplying k avoids summing up rounding errors, and the 1e-9 keeps the last step, k = 40, in
  // the grid.
  for (int k = 0; k * kShiftStep <= kLargestShift + 1e-9; ++k) {
    CalibrationStep step;
    step.shift = k * kShiftStep;
    NetworkWeights shifted = weights;
    ShiftVerifierBiases(shifted, step.shift);
    const std::unique_ptr<XFaceFinder> finder = MakeFinder(shifted);
    if (!finder) break;
    step.faces_accepted = share(CountCheckHeads(*finder, face_crops), face_crops.size());
    step.facefree_rejected =
        share(facefree_crops.size() - CountCheckHeads(*finder, facefree_crops), facefree_crops.size());
    result.steps.push_back(step);
    // The failing step is already recorded; ChooseShift stops at it too.
    if (step.faces_accepted < acceptance) break;
  }
  result.shift = ChooseShift(result.steps, acceptance);
  return result;
}

double ChooseShift(const std::vector<CalibrationStep>& steps, double acceptance) {
  double shift = 0, best = -1;
  for (const CalibrationStep& step : steps) {
    if (step.faces_accepted < acceptance) break;
    // Strictly greater, so ties keep the smaller shift: rejections of 0.90, 0.95 and 0.95 at 0,
    // 0.05 and 0.10 choose 0.05.
    if (step.facefree_rejected > best) {
      best = step.facefree_rejected;
      shift = step.shift;
    }
  }
  return shift;
}
