#include "tools/trainer/TrainingWindows.h"

#include <algorithm>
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
// Badly framed faces.
constexpr double kSmallLow = 0.6, kSmallHigh = 0.86, kLargeLow = 1.2, kLargeHigh = 1.6;
constexpr double kMissShiftLow = 4.0, kMissShiftHigh = 7.0;
// Eye windows: the eye at the window's centre pixel (12, 7); eye distances
// at the search level, positives within 0.035 of it from the centre,
// negatives beyond 0.09, graded targets between.
constexpr double kEyeCentreX = 12.0, kEyeCentreY = 7.0;
constexpr double kEyeNearLow = 20.5, kEyeFarLow = 26.0, kEyeFarHigh = 37.0, kEyeShareFar = 0.7;
constexpr double kEyePositiveRadius = 0.035, kEyeNegativeRadius = 0.09, kEyeNearRing = 0.3;
constexpr double kEyeRotation = 10.0;
constexpr double kBrowAcross = 0.25, kBrowLow = 0.15, kBrowHigh = 0.45;
// The source must hold at least this share of the eye scale: small faces are
// enlarged up to 3.3 times, blurred as the finder meets them in enlarged
// pictures.
constexpr double kEyeSourceMargin = 0.3;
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

namespace {

// Cuts `per_face` side x side windows of each face, each placed by
// `framing(random)` (the map from the face frame into the window) on a
// random side of the face, and labels them `positive`.
template <class Framing>
WindowCounts add_framed_faces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                              WindowSet& set, WorkerPool& pool, bool positive, Framing framing) {
  const int side = set.width();
  return for_each_face(faces, seed, set, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& out) {
    WindowCounts counts;
    Cutter cutter(face, random, side * side);
    for (int k = 0; k < per_face; ++k) {
      bool made = false;
      for (int attempt = 0; attempt < kTries && !made; ++attempt) {
        const Affine2 frame_to_window = framing(random);
        made = cutter.cut(random_frame(face, random), frame_to_window.inverse(), side, side);
      }
      if (made) out.add(cutter.window.data(), positive);
      ++(made ? counts.made : counts.skipped);
    }
    return counts;
  });
}

// The face frame turned by up to `rotation` degrees and scaled by `scale`
// about its centre, the centre moved to `centre`.
Affine2 framing(double scale, double rotation, cv::Point2d centre, TrainRandom& random) {
  const double angle = random.uniform(-rotation, rotation) * kDegree;
  return Affine2::similarity_about({kFaceCentre, kFaceCentre}, scale, angle, centre);
}

// The verifiers' small framing error: up to a pixel off the window centre.
cv::Point2d verifier_centre(TrainRandom& random) {
  return {kFaceCentre + random.uniform(-kVerifierShift, kVerifierShift),
          kFaceCentre + random.uniform(-kVerifierShift, kVerifierShift)};
}

}  // namespace

WindowCounts AddCandidateFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                               WindowSet& set, WorkerPool& pool) {
  return add_framed_faces(faces, per_face, seed, set, pool, true, [](TrainRandom& random) {
    const double size = random.log_uniform(kCandidateSmallest, kCandidateLargest);
    const cv::Point2d centre(random.uniform(10, 20), random.uniform(10, 20));
    return framing(size / kFaceFrame, kCandidateRotation, centre, random);
  });
}

WindowCounts AddVerifierFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                              WindowSet& set, WorkerPool& pool) {
  return add_framed_faces(faces, per_face, seed, set, pool, true, [](TrainRandom& random) {
    const double scale = random.log_uniform(1.0 / kVerifierScale, kVerifierScale);
    return framing(scale, kVerifierRotation, verifier_centre(random), random);
  });
}

WindowCounts AddVerifierNearMisses(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                                   WindowSet& set, WorkerPool& pool) {
  return add_framed_faces(faces, per_face, seed, set, pool, false, [](TrainRandom& random) {
    double scale = random.log_uniform(1.0 / kVerifierScale, kVerifierScale);
    cv::Point2d centre = verifier_centre(random);
    const std::uint32_t kind = random.below(3);
    if (kind == 0) {
      scale = random.log_uniform(kSmallLow, kSmallHigh);
    } else if (kind == 1) {
      scale = random.log_uniform(kLargeLow, kLargeHigh);
    } else {
      const double angle = random.uniform(0, 2 * M_PI), r = random.uniform(kMissShiftLow, kMissShiftHigh);
      centre += cv::Point2d(r * std::cos(angle), r * std::sin(angle));
    }
    return framing(scale, kVerifierRotation, centre, random);
  });
}

namespace {

enum class EyeOffset { kCentred, kRing, kNear, kBrow, kFar };

// An eye distance at the search level, at most `largest`: mostly the 26 to
// 37 pixels of faces found 7 or more levels up (30 to 36, and a level's
// framing error), else the 20.5 to 26 of faces found 5 or 6 levels up (the
// head cascade's smallest box leaves no smaller faces to search).
double draw_eye_distance(double largest, TrainRandom& random) {
  return std::min(largest, random.chance(kEyeShareFar) ? random.log_uniform(kEyeFarLow, kEyeFarHigh)
                                                       : random.log_uniform(kEyeNearLow, kEyeFarLow));
}

// An offset of the window centre from the eye, in window pixels: inside the
// positive disc; in the graded ring around it; in the ring just outside the
// negative margin; on the brow; or anywhere in the searched part of the face
// (in face frame units times `per_unit` window pixels) outside the margin.
cv::Point2d eye_offset(EyeOffset kind, double eye_distance, double per_unit, TrainRandom& random) {
  const double angle = random.uniform(0, 2 * M_PI);
  if (kind == EyeOffset::kCentred || kind == EyeOffset::kRing) {
    const double inner = kind == EyeOffset::kCentred ? 0.0 : kEyePositiveRadius;
    const double outer = kind == EyeOffset::kCentred ? kEyePositiveRadius : kEyeNegativeRadius;
    const double r = eye_distance * std::sqrt(random.uniform(inner * inner, outer * outer));
    return {r * std::cos(angle), r * std::sin(angle)};
  }
  const double margin = kEyeNegativeRadius * eye_distance;
  if (kind == EyeOffset::kNear) {
    const double r = random.uniform(margin, kEyeNearRing * eye_distance);
    return {r * std::cos(angle), r * std::sin(angle)};
  }
  if (kind == EyeOffset::kBrow) {
    return {random.uniform(-kBrowAcross, kBrowAcross) * eye_distance,
            -random.uniform(kBrowLow, kBrowHigh) * eye_distance};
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

// The target of a window `offset` window pixels off the eye: +1 inside the
// positive disc, -1 beyond the negative margin, linear between.
float eye_target(const cv::Point2d& offset, double eye_distance) {
  const double r = std::hypot(offset.x, offset.y) / eye_distance;
  const double t = (r - kEyePositiveRadius) / (kEyeNegativeRadius - kEyePositiveRadius);
  return static_cast<float>(1.0 - 2.0 * std::clamp(t, 0.0, 1.0));
}

}  // namespace

WindowCounts AddEyeWindows(const std::vector<TrainingFace>& faces, const EyeWindowCounts& per_face,
                           std::uint64_t seed, WindowSet& set, WorkerPool& pool) {
  return for_each_face(faces, seed, set, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& out) {
    WindowCounts counts;
    const double largest = face.eye_distance() / kEyeSourceMargin;
    if (largest < kEyeNearLow) {
      counts.skipped = static_cast<std::size_t>(per_face.total());
      return counts;
    }
    Cutter cutter(face, random, kEyeInputs);
    const int ring_end = per_face.positives + per_face.ring, near_end = ring_end + per_face.near;
    const int brow_end = near_end + per_face.brow;
    for (int k = 0; k < per_face.total(); ++k) {
      const EyeOffset kind = k < per_face.positives ? EyeOffset::kCentred
                             : k < ring_end         ? EyeOffset::kRing
                             : k < near_end         ? EyeOffset::kNear
                             : k < brow_end         ? EyeOffset::kBrow
                                                    : EyeOffset::kFar;
      bool made = false;
      bool right_half = false;
      float target = 0.0f;
      for (int attempt = 0; attempt < kTries && !made; ++attempt) {
        const double eye_distance = draw_eye_distance(largest, random);
        const double per_unit = eye_distance / kFrameEyeDistance;
        const double angle = random.uniform(-kEyeRotation, kEyeRotation) * kDegree;
        cv::Point2d offset = eye_offset(kind, eye_distance, per_unit, random);
        target = kind == EyeOffset::kRing      ? eye_target(offset, eye_distance)
                 : kind == EyeOffset::kCentred ? 1.0f
                                               : -1.0f;
        // A window of the face's right half is cut around the eye on the
        // picture's right and read mirrored, so its offsets are mirrored too.
        right_half = random.chance(0.5);
        const cv::Point2d eye(right_half ? kFrameLeftEyeX : kFrameRightEyeX, kFrameEyeY);
        if (right_half) offset.x = -offset.x;
        const Affine2 frame_to_window =
            Affine2::similarity_about(eye, per_unit, angle, cv::Point2d(kEyeCentreX, kEyeCentreY) + offset);
        made = cutter.cut(random_frame(face, random), frame_to_window.inverse(), kEyeWindowWidth, kEyeWindowHeight);
      }
      if (made) out.add_graded(cutter.window.data(), target, right_half);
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

namespace {

// Search box errors of the emulated detections.
constexpr double kBoxShift = 1.5, kBoxScale = 1.1;
constexpr double kMaxRegionOutside = 0.1;

// One half's output-weighted sums.
struct HalfSums {
  double weight = 0, x = 0, y = 0;
  void add(double o, int cx, int cy) {
    weight += o;
    x += o * cx;
    y += o * cy;
  }
};

}  // namespace

EyeSearchResult SearchEyes(const std::vector<TrainingFace>& faces, const TrainNet& eye, std::uint64_t seed,
                           std::size_t keep_per_face, WindowSet* misses, WorkerPool& pool) {
  const XWindowPrep prep;
  WindowSet scratch(WindowKind::kEye, prep);
  WindowSet& out = misses ? *misses : scratch;
  std::vector<double> errors(faces.size(), -1.0);
  std::vector<std::size_t> windows(faces.size(), 0), false_windows(faces.size(), 0), eyes_found(faces.size(), 0);
  std::vector<cv::Point2d> offsets(faces.size());
  for_each_face(faces, seed, out, pool, [&](const TrainingFace& face, TrainRandom& random, WindowSet& kept) {
    WindowCounts counts;
    const std::size_t index = static_cast<std::size_t>(&face - faces.data());
    const double largest = face.eye_distance() / kEyeSourceMargin;
    if (largest < kEyeNearLow) return counts;
    const double eye_distance = draw_eye_distance(largest, random);
    const double per_unit = eye_distance / kFrameEyeDistance;
    const double box = per_unit * random.log_uniform(1.0 / kBoxScale, kBoxScale);  // search pixels per box unit
    const double dx = random.uniform(-kBoxShift, kBoxShift), dy = random.uniform(-kBoxShift, kBoxShift);
    const double angle = random.uniform(-kEyeRotation, kEyeRotation) * kDegree;
    // The region: window centres from the box's left edge to its right edge
    // and from its top to 8 pixels above its middle, with the windows' margins.
    const int box_side = static_cast<int>(std::lround(kFaceFrame * box));
    const int width = box_side + kEyeWindowWidth, height = box_side / 2 - 8 + kEyeWindowHeight;
    Affine2 region_to_frame;
    region_to_frame.a = region_to_frame.d = 1.0 / per_unit;
    region_to_frame.tx = dx - kEyeCentreX / per_unit;
    region_to_frame.ty = dy - kEyeCentreY / per_unit;
    const Affine2 turn = Affine2::similarity_about({kFaceCentre, kFaceCentre}, 1.0, angle, {kFaceCentre, kFaceCentre});
    const Affine2 to_frame = turn.after(region_to_frame);
    std::vector<float> values(static_cast<std::size_t>(width * height));
    const bool face_mirrored = random.chance(0.5);
    const Affine2 frame = FaceFrameToPicture(face.right_eye, face.left_eye, face_mirrored);
    if (SampleWindow(face.pyramid, frame.after(to_frame), width, height, values.data()) > kMaxRegionOutside) {
      return counts;
    }
    std::vector<unsigned char> region(values.size());
    ApplyPhotometric(values.data(), width, height, RandomPhotometric(random), random, region.data());
    const Affine2 from_frame = to_frame.inverse();
    // Window top-left (x, y) in the region has its centre at box pixel (x, y).
    TrainPass pass = eye.make_pass();
    WindowSet found(WindowKind::kEye, prep);
    unsigned char window[kEyeInputs];
    float inputs[kEyeInputs];
    double worst = 0;
    for (int half = 0; half < 2; ++half) {
      const bool mirrored = half == 1;
      const cv::Point2d truth = from_frame({mirrored ? kFrameLeftEyeX : kFrameRightEyeX, kFrameEyeY});
      const cv::Point2d truth_centre(truth.x - kEyeCentreX, truth.y - kEyeCentreY);
      HalfSums sums;
      const int x_first = mirrored ? box_side / 2 : 0, x_end = mirrored ? box_side : box_side / 2;
      for (int y = 0; y < box_side / 2 - 8; ++y) {
        for (int x = x_first; x < x_end; ++x) {
          for (int r = 0; r < kEyeWindowHeight; ++r) {
            std::copy_n(region.data() + (y + r) * width + x, kEyeWindowWidth, window + r * kEyeWindowWidth);
          }
          prep.eye_inputs(window, mirrored, inputs);
          const float o = eye.forward(inputs, pass);
          ++windows[index];
          if (o <= 0) continue;
          sums.add(o, x, y);
          if (std::hypot(x - truth_centre.x, y - truth_centre.y) > kEyeNegativeRadius * eye_distance) {
            ++false_windows[index];
            found.add(window, false, mirrored);
          }
        }
      }
      double error = 2.0;
      if (sums.weight > 0) {
        // Offsets in the sense of the face's own picture (the region may show it mirrored).
        const cv::Point2d offset = (cv::Point2d(sums.x, sums.y) / sums.weight - truth_centre) / eye_distance;
        error = std::hypot(offset.x, offset.y);
        offsets[index] += cv::Point2d(face_mirrored ? -offset.x : offset.x, offset.y);
        ++eyes_found[index];
      }
      worst = std::max(worst, error);
    }
    errors[index] = worst;
    // A uniform sample of the false eyes.
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = 0; i < order.size() && i < keep_per_face; ++i) {
      std::swap(order[i], order[i + random.below(static_cast<std::uint32_t>(order.size() - i))]);
      kept.add(found.window(order[i]), false, found.mirrored(order[i]));
      ++counts.made;
    }
    return counts;
  });
  EyeSearchResult result;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    result.windows += windows[i];
    result.offset_sum += offsets[i];
    result.eyes_found += eyes_found[i];
    result.false_windows += false_windows[i];
    if (errors[i] < 0) continue;
    ++result.faces;
    result.errors.push_back(errors[i]);
  }
  return result;
}
