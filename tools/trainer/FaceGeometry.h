#pragma once
// Where a face sits in the finder's windows, and the plane maps that put it
// there.
//
// The face frame is the finder's 20 x 20 face window at its level: x from
// the window's left edge, y from its top, in level pixels, the box spanning
// 0 .. 20 as the finder's face records do. Across, the eyes sit where the
// records expect them: 0.23 of the box width either side of its centre, so
// the eyes are 0.46 of the window's width apart. Down, they sit on row 6,
// 0.3 of the window's height below its top. The records' proportional
// fallback (eyes 0.87 of the height above the bottom edge, row 2.6) would put
// the window's bottom edge past the bottom of the head box for most faces
// (the head cascade puts the eyes 0.38 to 0.42 of the box height below its
// top, and the window is 0.64 to 0.77 of the box height), and LocateEyes
// drops every face whose box touches the crop's border; at row 6 the window
// ends 0.1 of the box height above the box's bottom. Row 6 also lies well
// inside the rows the eye search scans (from the top of the box to 8 search
// pixels above its middle).
//
// Affine2 maps plane positions (x, y) -> (a x + b y + tx, c x + d y + ty);
// the trainer uses similarities and mirror images of them. Positions are
// pixel positions with pixel centres at whole numbers. Thread safety: values.

#include <opencv2/core.hpp>

constexpr double kFaceFrame = 20.0;
constexpr double kFaceCentre = 10.0;
constexpr double kFrameRightEyeX = kFaceCentre - 0.23 * kFaceFrame;  // 5.4
constexpr double kFrameLeftEyeX = kFaceCentre + 0.23 * kFaceFrame;   // 14.6
constexpr double kFrameEyeY = 0.3 * kFaceFrame;                      // 6
constexpr double kFrameEyeDistance = kFrameLeftEyeX - kFrameRightEyeX;  // 9.2

struct Affine2 {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  cv::Point2d operator()(cv::Point2d p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
  // (this after other)(p) = this(other(p)).
  Affine2 after(const Affine2& other) const;
  Affine2 inverse() const;
  // The square root of the area ratio: the mean length scale.
  double scale() const;

  // Rotation by `radians` and uniform scaling by `factor` about `centre`,
  // then moving `centre` to `to`.
  static Affine2 similarity_about(cv::Point2d centre, double factor, double radians, cv::Point2d to);
  // The similarity taking p0 to q0 and p1 to q1 (p0 != p1).
  static Affine2 through(cv::Point2d p0, cv::Point2d p1, cv::Point2d q0, cv::Point2d q1);
  // The mirror image about the vertical line x = axis.
  static Affine2 mirror_x(double axis);
};

// The map from the face frame into a picture whose face has its right and
// left eyes at `right_eye` and `left_eye`. Mirrored, the frame sees the face
// reflected: its right-eye position (on the frame's left) shows the
// subject's left eye.
Affine2 FaceFrameToPicture(cv::Point2d right_eye, cv::Point2d left_eye, bool mirrored);
