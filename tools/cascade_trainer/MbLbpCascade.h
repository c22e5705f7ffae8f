#pragma once
// The cascade under training, kept as the record the library reads
// (RK_Cascade), and the trainer's own evaluation of it.
//
// EvaluateCascade walks the stages as OpenCV's LBP cascade does: each tree
// from its root, a code in the node's subset going left; the leaves of a
// stage summed in double, in tree order; the stage passes when the sum is not
// below its threshold. It answers as the detector's window test does: 1 when
// every stage passes, else minus the index of the first stage that fails (0
// for the first). A cascade without stages passes everything.
// Thread safety: no state.

#include <vector>

#include <opencv2/core.hpp>

#include "detect/RK_Cascade.h"
#include "tools/cascade_trainer/StageTrainer.h"

// A boosted LBP cascade of width x height without stages.
RK_Cascade EmptyCascade(int width, int height);

// Appends a stage of trees, adding to the cascade's features the rectangles
// (from `features`, the list the stage was trained on) it does not hold yet;
// a tree of more than one node clears the cascade's stump flag.
void AppendStage(RK_Cascade& cascade, const TrainedStage& stage, const std::vector<rk_cascade_rect>& features);

// The window with top-left pixel `origin` on an integral image (CV_32SC1).
int EvaluateCascade(const RK_Cascade& cascade, const cv::Mat& integral, cv::Point origin);
