#include "tools/trainer/TrainingWindows.h"

#include <cmath>

#include "tools/trainer/FaceGeometry.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/WindowSampler.h"

namespace {

constexpr double kDegree = M_PI / 180.0;
constexpr double kMaxOutside = 0.02;  // share of a window allowed outside its picture
constexpr int kTries = 4;

// Candidate faces: box sizes from a little under 20 to a little over 24
// level pixels, rotations up to 12 degrees.
constexpr double kCandidateSmallest = 19.0, kCandidateLargest = 25.2;
constexpr double kCandidateRotation = 12.0;
// Verifier faces: half a pyramid step of scale error, a pixel of shift.
constexpr double kVerifierScale = 1.1, kVerifierShift = 1.0, kVerifierRotation = 10.0;
// Eye windows: the eye at the window's centre pixel (12, 7); eye distances
// at the search level, positives within 0.035 of it from the centre,
// negatives beyond 0.09.
constexpr double kEyeCentreX = 12.0, kEyeCentreY = 7.0;
constexpr double kEyeNearLow = 17.0, kEyeFarLow = 29.5, kEyeFarHigh = 37.0, kEyeShareFar = 0.65;
constexpr double kEyePositiveRadius = 0.035, kEyeNegativeRadius = 0.09, kEyeNearRing = 0.3;
constexpr double kEyeRotation = 10.0;
constexpr double kEyeSourceMargin = 0.75;  // the source must hold at least this share of the eye scale
constexpr double kSearchSlack = 2.0;       // face frame units of detection error around the searched area

struct Cutter {
  const TrainingFace& face;
  TrainRandom& random;
  std::vector<float> values;
  std::vector<unsigned char> window;

  Cutter(const TrainingFace& f, TrainRandom& r, int bytes) : face(f), random(r), values(bytes), window(bytes) {}

  // Cuts the window whose positions map into the face frame by
  // `window_to_frame`; false when too much of it lies outside the picture.
  bool cut(const Affine2& frame_to_picture, const Affine2& window_to_frame, int width, int height) {
    const Affine2 map = frame_to_picture.after(window_to_frame);
    if (SampleWindow(face.pyramid, map, width, height, values.data()) > kMaxOutside) return false;
    ApplyPhotometric(values.data(), width, height, RandomPhotometric(random), random, window.data());
    return true;
  }
};

// Runs `make(face, random, local set)` for every face on the pool and appends
// the local sets in face order.
template <class Make>
WindowCounts for_each_face(const std::vector<TrainingFace>& faces, std::uint64_t seed, WindowSet& set,
                           WorkerPool& pool, Make make) {
  std::vector<WindowSet> local;
  local.reserve(faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i) local.emplace_back(set.kind(), set.prep());
  std::vector<WindowCounts> counts(faces.size());
  pool.run(faces.size(), [&](std::size_t i) {
    TrainRandom random(TrainRandom::derive(seed, i));
    counts[i] = make(faces[i], random, local[i]);
  });
  WindowCounts total;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    set.append(local[i]);
    total.made += counts[i].made;
    total.skipped += counts[i].skipped;
  }
  return total;
}

// The frame of a face: a random side of it (mirrored or not).
Affine2 random_frame(const TrainingFace& face, TrainRandom& random) {
  return FaceFrameToPicture(face.right_eye, face.left_eye, random.chance(0.5));
}

}  // namespace

WindowCounts AddCandidateFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                               WindowSet& set, WorkerPool& pool) {
  return for_each_face(faces, seed, set, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& out) {
    WindowCounts counts;
    Cutter cutter(face, random, kCandidateInputs);
    for (int k = 0; k < per_face; ++k) {
      bool made = false;
      for (int attempt = 0; attempt < kTries && !made; ++attempt) {
        const double size = random.log_uniform(kCandidateSmallest, kCandidateLargest);
        const double angle = random.uniform(-kCandidateRotation, kCandidateRotation) * kDegree;
        const cv::Point2d centre(random.uniform(10, 20), random.uniform(10, 20));
        const Affine2 frame_to_window =
            Affine2::similarity_about({kFaceCentre, kFaceCentre}, size / kFaceFrame, angle, centre);
        made = cutter.cut(random_frame(face, random), frame_to_window.inverse(), kCandidateWindowSize,
                          kCandidateWindowSize);
      }
      if (made) out.add(cutter.window.data(), true);
      ++(made ? counts.made : counts.skipped);
    }
    return counts;
  });
}

WindowCounts AddVerifierFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                              WindowSet& set, WorkerPool& pool) {
  return for_each_face(faces, seed, set, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& out) {
    WindowCounts counts;
    Cutter cutter(face, random, kFaceInputs);
    for (int k = 0; k < per_face; ++k) {
      bool made = false;
      for (int attempt = 0; attempt < kTries && !made; ++attempt) {
        const double scale = random.log_uniform(1.0 / kVerifierScale, kVerifierScale);
        const double angle = random.uniform(-kVerifierRotation, kVerifierRotation) * kDegree;
        const cv::Point2d centre(kFaceCentre + random.uniform(-kVerifierShift, kVerifierShift),
                                 kFaceCentre + random.uniform(-kVerifierShift, kVerifierShift));
        const Affine2 frame_to_window = Affine2::similarity_about({kFaceCentre, kFaceCentre}, scale, angle, centre);
        made = cutter.cut(random_frame(face, random), frame_to_window.inverse(), kFaceWindowSize, kFaceWindowSize);
      }
      if (made) out.add(cutter.window.data(), true);
      ++(made ? counts.made : counts.skipped);
    }
    return counts;
  });
}

namespace {

// An offset of the window centre from the eye, in window pixels: inside the
// positive disc, or for a negative either in the ring just outside the
// margin or anywhere in the searched part of the face (in face frame units
// times `per_unit` window pixels), never within the margin.
cv::Point2d eye_offset(bool positive, double eye_distance, double per_unit, TrainRandom& random) {
  const double angle = random.uniform(0, 2 * M_PI);
  if (positive) {
    const double r = kEyePositiveRadius * eye_distance * std::sqrt(random.uniform());
    return {r * std::cos(angle), r * std::sin(angle)};
  }
  const double margin = kEyeNegativeRadius * eye_distance;
  if (random.chance(0.5)) {
    const double r = random.uniform(margin, kEyeNearRing * eye_distance);
    return {r * std::cos(angle), r * std::sin(angle)};
  }
  // The search scans window centres from the box's left edge to its middle
  // and from its top to 8 level pixels above its middle.
  const double x_low = -kFrameRightEyeX - kSearchSlack, x_high = kFaceCentre - kFrameRightEyeX + kSearchSlack;
  const double y_low = -kFrameEyeY - kSearchSlack;
  const double y_high = kFaceCentre - 8.0 / per_unit - kFrameEyeY + kSearchSlack;
  for (;;) {
    const cv::Point2d offset(random.uniform(x_low, x_high) * per_unit, random.uniform(y_low, y_high) * per_unit);
    if (std::hypot(offset.x, offset.y) >= margin) return offset;
  }
}

}  // namespace

WindowCounts AddEyeWindows(const std::vector<TrainingFace>& faces, int positives, int negatives, std::uint64_t seed,
                           WindowSet& set, WorkerPool& pool) {
  return for_each_face(faces, seed, set, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& out) {
    WindowCounts counts;
    const double largest = face.eye_distance() / kEyeSourceMargin;
    if (largest < kEyeNearLow) {
      counts.skipped = static_cast<std::size_t>(positives + negatives);
      return counts;
    }
    Cutter cutter(face, random, kEyeInputs);
    for (int k = 0; k < positives + negatives; ++k) {
      const bool positive = k < positives;
      bool made = false;
      bool right_half = false;
      for (int attempt = 0; attempt < kTries && !made; ++attempt) {
        const double eye_distance = std::min(largest, random.chance(kEyeShareFar)
                                                          ? random.log_uniform(kEyeFarLow, kEyeFarHigh)
                                                          : random.log_uniform(kEyeNearLow, kEyeFarLow));
        const double per_unit = eye_distance / kFrameEyeDistance;
        const double angle = random.uniform(-kEyeRotation, kEyeRotation) * kDegree;
        cv::Point2d offset = eye_offset(positive, eye_distance, per_unit, random);
        // A window of the face's right half is cut around the eye on the
        // picture's right and read mirrored, so its offsets are mirrored too.
        right_half = random.chance(0.5);
        const cv::Point2d eye(right_half ? kFrameLeftEyeX : kFrameRightEyeX, kFrameEyeY);
        if (right_half) offset.x = -offset.x;
        const Affine2 frame_to_window =
            Affine2::similarity_about(eye, per_unit, angle, cv::Point2d(kEyeCentreX, kEyeCentreY) + offset);
        made = cutter.cut(random_frame(face, random), frame_to_window.inverse(), kEyeWindowWidth, kEyeWindowHeight);
      }
      if (made) out.add(cutter.window.data(), positive, right_half);
      ++(made ? counts.made : counts.skipped);
    }
    return counts;
  });
}

WindowCounts AddRandomNonFaces(const std::vector<const FacefreePicture*>& pictures, std::size_t count,
                               std::uint64_t seed, WindowSet& set, WorkerPool& pool) {
  std::vector<WindowSet> local;
  local.reserve(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) local.emplace_back(set.kind(), set.prep());
  const int w = set.width(), h = set.height();
  pool.run(pictures.size(), [&](std::size_t i) {
    TrainRandom random(TrainRandom::derive(seed, i));
    const GreyPyramid& pyramid = pictures[i]->pyramid;
    const std::size_t share = count * (i + 1) / pictures.size() - count * i / pictures.size();
    std::vector<unsigned char> window(set.window_bytes());
    for (std::size_t k = 0; k < share; ++k) {
      const cv::Mat level = pyramid.level(static_cast<int>(random.below(static_cast<std::uint32_t>(pyramid.levels()))));
      const int left = static_cast<int>(random.below(static_cast<std::uint32_t>(std::max(1, level.cols - w + 1))));
      const int top = static_cast<int>(random.below(static_cast<std::uint32_t>(std::max(1, level.rows - h + 1))));
      ReadClampedWindow(level.data, level.cols, level.rows, left, top, w, h, window.data());
      local[i].add(window.data(), false);
    }
  });
  WindowCounts total;
  for (const WindowSet& s : local) {
    set.append(s);
    total.made += s.size();
  }
  return total;
}
