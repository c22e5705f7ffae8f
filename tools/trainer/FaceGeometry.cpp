#include "tools/trainer/FaceGeometry.h"

#include <cmath>

Affine2 Affine2::after(const Affine2& o) const {
  Affine2 r;
  r.a = a * o.a + b * o.c;
  r.b = a * o.b + b * o.d;
  r.c = c * o.a + d * o.c;
  r.d = c * o.b + d * o.d;
  r.tx = a * o.tx + b * o.ty + tx;
  r.ty = c * o.tx + d * o.ty + ty;
  return r;
}

Affine2 Affine2::inverse() const {
  const double det = a * d - b * c;
  Affine2 r;
  r.a = d / det;
  r.b = -b / det;
  r.c = -c / det;
  r.d = a / det;
  r.tx = -(r.a * tx + r.b * ty);
  r.ty = -(r.c * tx + r.d * ty);
  return r;
}

double Affine2::scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

Affine2 Affine2::similarity_about(cv::Point2d centre, double factor, double radians, cv::Point2d to) {
  Affine2 r;
  r.a = factor * std::cos(radians);
  r.b = -factor * std::sin(radians);
  r.c = factor * std::sin(radians);
  r.d = r.a;
  r.tx = to.x - (r.a * centre.x + r.b * centre.y);
  r.ty = to.y - (r.c * centre.x + r.d * centre.y);
  return r;
}

Affine2 Affine2::through(cv::Point2d p0, cv::Point2d p1, cv::Point2d q0, cv::Point2d q1) {
  const cv::Point2d dp = p1 - p0, dq = q1 - q0;
  const double factor = std::hypot(dq.x, dq.y) / std::hypot(dp.x, dp.y);
  const double radians = std::atan2(dq.y, dq.x) - std::atan2(dp.y, dp.x);
  return similarity_about(p0, factor, radians, q0);
}

Affine2 Affine2::mirror_x(double axis) {
  Affine2 r;
  r.a = -1;
  r.tx = 2 * axis;
  return r;
}

Affine2 FaceFrameToPicture(cv::Point2d right_eye, cv::Point2d left_eye, bool mirrored) {
  const Affine2 frame = Affine2::through({kFrameRightEyeX, kFrameEyeY}, {kFrameLeftEyeX, kFrameEyeY}, right_eye, left_eye);
  return mirrored ? frame.after(Affine2::mirror_x(kFaceCentre)) : frame;
}
