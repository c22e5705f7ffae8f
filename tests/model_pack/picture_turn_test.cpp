// Turned training pictures: the points must land where the turned picture
// shows them, whatever the angle and the picture's shape, and the turns of
// the copies must follow the seed alone.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/PictureTurn.h"

namespace {

// The brightness-weighted centre of a grey picture.
cv::Point2d BrightCentre(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  const cv::Moments m = cv::moments(grey, false);
  return {m.m10 / m.m00, m.m01 / m.m00};
}

TEST(PictureTurn, PointsLandWhereTheTurnedPictureShowsThem) {
  const Ibug68 face = synthetic_ibug::Face();
  // Far from the eyes, in a picture wider than high (so that a swap of x and
  // y, or a turn the wrong way, moves them visibly).
  for (const int ibug : {0, 8, 16, 33}) {
    for (const double degrees : {-20.0, 7.5, 15.0}) {
      cv::Mat bgr(260, 320, CV_8UC3, cv::Scalar::all(0));
      const PixelPoint p = face[static_cast<std::size_t>(ibug)];
      cv::circle(bgr, cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)), 3, cv::Scalar::all(255), cv::FILLED);
      const cv::Point2d drawn = BrightCentre(bgr);
      Ibug68 points = face;
      points[static_cast<std::size_t>(ibug)] = {static_cast<float>(drawn.x), static_cast<float>(drawn.y)};
      TurnAboutEyes(bgr, points, degrees);
      const cv::Point2d seen = BrightCentre(bgr);
      EXPECT_NEAR(points[static_cast<std::size_t>(ibug)].x, seen.x, 0.2) << ibug << " " << degrees;
      EXPECT_NEAR(points[static_cast<std::size_t>(ibug)].y, seen.y, 0.2) << ibug << " " << degrees;
    }
  }
}

TEST(PictureTurn, TurnKeepsTheEyesAndTheirDistanceAndTiltsThem) {
  Ibug68 points = synthetic_ibug::Face();
  cv::Mat bgr(200, 200, CV_8UC3, cv::Scalar::all(90));
  const RK_Vector2D right = EyeCentre(points, 36), left = EyeCentre(points, 42);
  TurnAboutEyes(bgr, points, 10.0);
  const RK_Vector2D r = EyeCentre(points, 36), l = EyeCentre(points, 42);
  EXPECT_NEAR(0.5f * (r.x + l.x), 0.5f * (right.x + left.x), 1e-3f);
  EXPECT_NEAR(0.5f * (r.y + l.y), 0.5f * (right.y + left.y), 1e-3f);
  EXPECT_NEAR(std::hypot(l.x - r.x, l.y - r.y), std::hypot(left.x - right.x, left.y - right.y), 1e-3f);
  // Counter-clockwise as seen (y down): the subject's left eye rises.
  EXPECT_NEAR(std::atan2(r.y - l.y, l.x - r.x) * 180.0 / synthetic_ibug::kPi, 10.0, 1e-3);
  EXPECT_EQ(bgr.size(), cv::Size(200, 200));
}

TEST(PictureTurn, CopiesTurnWithinTheLimitByTheSeedAlone) {
  double low = 0.0, high = 0.0;
  for (std::size_t picture = 0; picture < 200; ++picture) {
    for (int copy = 1; copy <= 2; ++copy) {
      const double turn = TurnOfCopy(3, picture, copy, 12.0);
      EXPECT_EQ(turn, TurnOfCopy(3, picture, copy, 12.0));
      EXPECT_LE(std::fabs(turn), 12.0);
      low = std::min(low, turn);
      high = std::max(high, turn);
    }
    EXPECT_NE(TurnOfCopy(3, picture, 1, 12.0), TurnOfCopy(3, picture, 2, 12.0));
    EXPECT_NE(TurnOfCopy(3, picture, 1, 12.0), TurnOfCopy(4, picture, 1, 12.0));
  }
  EXPECT_LT(low, -10.0);
  EXPECT_GT(high, 10.0);
}

}  // namespace
