#pragma once
// Small synthetic pictures and cascades for the cascade-trainer tests: noise
// pictures, "heads" (a bright oval with two dark eyes and a mouth on noise),
// and the detector's single-scale scan emulated with the trainer's evaluator.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/RK_Cascade.h"
#include "detect/RK_CascadeClassifier.h"
#include "tools/cascade_trainer/FacefreeScenes.h"
#include "tools/cascade_trainer/FeatureTable.h"

// Uniform noise in [low, high], from `seed`.
cv::Mat NoisePicture(cv::Size size, int low, int high, std::uint64_t seed);

// `count` head windows of side x side, each jittered and noisy.
WindowStore SyntheticHeads(int side, std::size_t count, std::uint64_t seed);

// Noise pictures with a few bright ovals and bars, free of heads.
std::vector<FacefreeScene> SyntheticScenes(std::size_t count, std::uint64_t seed);

// The windows the detector's scan at the cascade's base size visits on
// `picture` and the trainer's evaluator passes: rows and columns in steps of
// 2, and one more step after a window the first stage rejects.
std::vector<cv::Rect> EmulatedScan(const RK_Cascade& cascade, const cv::Mat& picture);

// OpenCV's raw windows (no grouping) at the base size alone, sorted.
std::vector<cv::Rect> DetectorScan(RK_CascadeClassifier& classifier, const cv::Mat& picture);

// The library's own search, likewise.
std::vector<cv::Rect> LibraryScan(RK_CascadeClassifier& classifier, const cv::Mat& picture);
