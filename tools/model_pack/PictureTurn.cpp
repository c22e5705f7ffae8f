/*
 * Rotates a picture and its landmarks with one shared affine matrix, so that the two stay
 * registered, and draws the angle repeatably per picture and copy.
 */
#include "tools/model_pack/PictureTurn.h"

#include <random>

#include <opencv2/imgproc.hpp>

#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/UnitRandom.h"

void TurnAboutEyes(cv::Mat& bgr, Ibug68& points, double degrees) {
  const RK_Vector2D right = EyeCentre(points, 36), left = EyeCentre(points, 42);
  const cv::Point2f centre(0.5f * (right.x + left.x), 0.5f * (right.y + left.y));
  const cv::Mat turn = cv::getRotationMatrix2D(centre, degrees, 1.0);
  cv::Mat turned;
  // Without WARP_INVERSE_MAP, warpAffine inverts the matrix itself, so the same forward matrix can
  // move the points below.
  cv::warpAffine(bgr, turned, turn, bgr.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
  bgr = turned;
  const cv::Matx23d m(turn);
  for (PixelPoint& p : points) {
    // Both old coordinates are kept because p.x is overwritten before the second row needs it.
    const double x = p.x, y = p.y;
    p.x = static_cast<float>(m(0, 0) * x + m(0, 1) * y + m(0, 2));
    p.y = static_cast<float>(m(1, 0) * x + m(1, 1) * y + m(1, 2));
  }
}

double TurnOfCopy(std::uint64_t seed, std::size_t picture, int copy, double max_degrees) {
  std::mt19937_64 rng(seed * 104729u + picture * 131u + static_cast<std::uint64_t>(copy));
  return (2.0 * UnitRandom(rng) - 1.0) * max_degrees;
}
