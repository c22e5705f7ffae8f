/*
 * Builds a 256-entry tone curve from a gamma and a contrast and applies it to a picture in place,
 * and draws such pairs repeatably from a seed, a picture index and a copy number.
 */
#include "tools/model_pack/PictureLighting.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "tools/model_pack/UnitRandom.h"

void Relight(cv::Mat& bgr, const Lighting& lighting) {
  cv::Mat curve(1, 256, CV_8U);
  for (int v = 0; v < 256; ++v) {
    const double tone = 255.0 * std::pow(v / 255.0, lighting.gamma);
    const double value = 127.5 + lighting.contrast * (tone - 127.5);
    curve.at<unsigned char>(v) = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
  }
  cv::LUT(bgr, curve, bgr);
}

Lighting LightingOfCopy(std::uint64_t seed, std::size_t picture, int copy, double spread) {
  std::mt19937_64 rng(seed * 15485863u + picture * 257u + static_cast<std::uint64_t>(copy));
  // A spread of 0.25 gives factors from 0.8 to 1.25, half of the draws falling below 1.
  const double limit = std::log1p(spread);
  Lighting lighting;
  lighting.gamma = std::exp((2.0 * UnitRandom(rng) - 1.0) * limit);
  lighting.contrast = std::exp((2.0 * UnitRandom(rng) - 1.0) * limit);
  return lighting;
}
