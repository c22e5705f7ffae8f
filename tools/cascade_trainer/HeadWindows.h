#pragma once
// The head cascade's positives: square head windows cut from annotated faces
// of the training part, framed as the pipeline expects a head box: the
// subject's right eye at 0.35 and the left at 0.65 of the box width, both
// 0.4 of the box height below its top edge (0.6 above the bottom), so the
// eyes are 0.3 of the box width apart.
//
// Each face gives `per_face` windows: mirrored at random, turned by up to
// `max_degrees`, scaled by up to `max_scale` either way, moved by up to
// `max_shift` of the box either way, then blurred, stored as a JPEG of low
// quality or changed in brightness, each with its own chance. The picture is
// turned grey with OpenCV's conversion and its histogram equalised first, as
// the head search equalises its search window; windows are sampled
// bilinearly, as the detector's scaling samples. A window may reach at most
// `max_outside` of its area past the picture (edge pixels repeated); faces
// whose every window would reach further are counted and left out.
//
// Every face draws from its own random stream derived from the seed, and
// windows are appended in face order: the result does not depend on the
// pool's threads. Thread safety: as WorkerPool.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/FaceGeometry.h"
#include "tools/trainer/WorkerPool.h"

constexpr double kHeadEyeX = 0.35;     // right eye across the box; the left at 1 - this
constexpr double kHeadEyeDown = 0.4;   // both eyes below the box's top edge
constexpr double kHeadEyeSpan = 1.0 - 2.0 * kHeadEyeX;  // 0.3 of the width

// The head box around a face's eyes (upright, as a detection reports it).
cv::Rect2d HeadBox(cv::Point2d right_eye, cv::Point2d left_eye);

// The map from a side x side window (pixel centres at whole numbers) to the
// picture, framing the head around the eyes; mirrored, the window shows the
// face reflected.
Affine2 HeadWindowToPicture(int side, cv::Point2d right_eye, cv::Point2d left_eye, bool mirrored);

struct HeadVariation {
  int per_face = 4;
  double max_degrees = 10, max_scale = 0.10, max_shift = 0.05;
  double blur_chance = 0.25, jpeg_chance = 0.2, light_chance = 0.5;
  double max_outside = 0.05;
};

struct HeadWindowCounts {
  std::size_t faces = 0;      // faces used
  std::size_t unread = 0;     // pictures that could not be read
  std::size_t off_picture = 0;  // faces whose head box leaves the picture
  std::size_t windows = 0;
};

// The grey picture the cascade sees: OpenCV's grey conversion, equalised.
cv::Mat ReadEqualisedGrey(const std::string& path);

HeadWindowCounts AddHeadWindows(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                const HeadVariation& variation, std::uint64_t seed, WindowStore& store,
                                WorkerPool& pool);
