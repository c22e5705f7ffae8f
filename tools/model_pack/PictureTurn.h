#pragma once
// PictureTurn: a training picture turned in its own plane about the
// midpoint of its face's eyes, with the face's 68 points turned alike, so
// that the landmark fitter learns from more head tilts than the photographs
// hold. The corners the turn brings in are filled by mirroring the picture
// at its edges (a black fill would add edges that no photograph has).
// Thread safety: no state.

#include <cstdint>

#include <opencv2/core.hpp>

#include "tools/model_pack/FacePoints.h"

// Turns `bgr` and `points` (pixels from the top-left) by `degrees`,
// counter-clockwise as the picture is seen; the picture keeps its size.
void TurnAboutEyes(cv::Mat& bgr, Ibug68& points, double degrees);

// The turn of copy `copy` (1-based) of training picture `picture`: uniform
// in [-max_degrees, max_degrees], fixed by the seed.
double TurnOfCopy(std::uint64_t seed, std::size_t picture, int copy, double max_degrees);
