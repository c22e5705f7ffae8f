#pragma once
// PictureLighting: a training picture's tones changed by a gamma and a
// contrast about mid grey, so that the landmark fitter's pixel-difference
// tests learn from more kinds of light and exposure than the photographs
// hold. Pixel differences do not change when a picture is only brightened,
// so the change is in their size (contrast) and in how they vary with the
// tone (gamma). Thread safety: no state.

#include <cstdint>

#include <opencv2/core.hpp>

struct Lighting {
  double gamma = 1.0;     // a tone t in [0, 1] becomes t^gamma
  double contrast = 1.0;  // then its distance from mid grey is scaled
};

// Every channel of the 8-bit picture `bgr` through the lighting's tone
// curve, rounded and clamped to 0..255.
void Relight(cv::Mat& bgr, const Lighting& lighting);

// The lighting of copy `copy` (1-based) of training picture `picture`: the
// gamma and the contrast each drawn log-uniformly in [1 / (1 + spread),
// 1 + spread], fixed by the seed.
Lighting LightingOfCopy(std::uint64_t seed, std::size_t picture, int copy, double spread);
