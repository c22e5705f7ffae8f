#include "tools/cascade_trainer/HeadWindows.h"

#include <cmath>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/trainer/Progress.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/WindowSampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTriesPerWindow = 4;

// The share of the window whose centre maps outside the picture.
double OutsideShare(const Affine2& map, int side, cv::Size picture) {
  int outside = 0;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const cv::Point2d p = map({static_cast<double>(c), static_cast<double>(r)});
      outside += (p.x < -0.5 || p.y < -0.5 || p.x > picture.width - 0.5 || p.y > picture.height - 0.5) ? 1 : 0;
    }
  return static_cast<double>(outside) / (side * side);
}

cv::Mat Sample(const cv::Mat& grey, const Affine2& window_to_picture, int side) {
  const Affine2 m = window_to_picture;
  const cv::Mat forward = (cv::Mat_<double>(2, 3) << m.a, m.b, m.tx, m.c, m.d, m.ty);
  cv::Mat window;
  cv::warpAffine(grey, window, forward, cv::Size(side, side), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);
  return window;
}

void Blur(cv::Mat& window, TrainRandom& random) {
  const double sigma = random.uniform(0.4, 1.0);
  cv::GaussianBlur(window, window, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
}

void Jpeg(cv::Mat& window, TrainRandom& random) {
  std::vector<unsigned char> bytes;
  const int quality = 30 + static_cast<int>(random.below(50));
  cv::imencode(".jpg", window, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  window = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
}

void Light(cv::Mat& window, TrainRandom& random) {
  std::vector<float> values(window.begin<unsigned char>(), window.end<unsigned char>());
  const Photometric change = RandomPhotometric(random);
  ApplyPhotometric(values.data(), window.cols, window.rows, change, random, window.data);
}

// One jittered window of the face, or an empty one when every try reached
// too far past the picture.
cv::Mat VariedWindow(const cv::Mat& grey, const AnnotatedFace& face, int side, const HeadVariation& v,
                     TrainRandom& random) {
  const cv::Point2d centre((side - 1) / 2.0, (side - 1) / 2.0);
  for (int t = 0; t < kTriesPerWindow; ++t) {
    const bool mirrored = random.chance(0.5);
    const double radians = random.uniform(-v.max_degrees, v.max_degrees) * kPi / 180.0;
    const double factor = random.log_uniform(1.0 - v.max_scale, 1.0 + v.max_scale);
    const cv::Point2d shift(random.uniform(-v.max_shift, v.max_shift) * side,
                            random.uniform(-v.max_shift, v.max_shift) * side);
    const Affine2 jitter = Affine2::similarity_about(centre, factor, radians, centre + shift);
    const Affine2 map = HeadWindowToPicture(side, face.right_eye, face.left_eye, mirrored).after(jitter);
    if (OutsideShare(map, side, grey.size()) > v.max_outside) continue;
    cv::Mat window = Sample(grey, map, side);
    if (random.chance(v.blur_chance)) Blur(window, random);
    if (random.chance(v.jpeg_chance)) Jpeg(window, random);
    if (random.chance(v.light_chance)) Light(window, random);
    return window;
  }
  return cv::Mat();
}

}  // namespace

cv::Rect2d HeadBox(cv::Point2d right_eye, cv::Point2d left_eye) {
  const double side = std::hypot(left_eye.x - right_eye.x, left_eye.y - right_eye.y) / kHeadEyeSpan;
  const cv::Point2d mid = (right_eye + left_eye) * 0.5;
  return cv::Rect2d(mid.x - side / 2, mid.y - kHeadEyeDown * side, side, side);
}

Affine2 HeadWindowToPicture(int side, cv::Point2d right_eye, cv::Point2d left_eye, bool mirrored) {
  // The box spans -0.5 .. side - 0.5 in window pixels.
  const double eye_y = kHeadEyeDown * side - 0.5;
  const cv::Point2d window_right(kHeadEyeX * side - 0.5, eye_y), window_left((1.0 - kHeadEyeX) * side - 0.5, eye_y);
  const Affine2 upright = Affine2::through(window_right, window_left, right_eye, left_eye);
  return mirrored ? upright.after(Affine2::mirror_x((side - 1) / 2.0)) : upright;
}

cv::Mat ReadEqualisedGrey(const std::string& path) {
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  cv::Mat grey;
  if (bgr.empty()) return grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::equalizeHist(grey, grey);
  return grey;
}

HeadWindowCounts AddHeadWindows(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                const HeadVariation& variation, std::uint64_t seed, WindowStore& store,
                                WorkerPool& pool) {
  const int side = store.width();
  std::vector<std::vector<cv::Mat>> made(faces.size());
  std::vector<char> unread(faces.size(), 0);
  Progress progress("head windows", faces.size());
  pool.run(faces.size(), [&](std::size_t i) {
    const cv::Mat grey = ReadEqualisedGrey(data_dir + "/" + faces[i]->path);
    unread[i] = grey.empty();
    TrainRandom random(TrainRandom::derive(seed, 0x4845, i));
    for (int k = 0; !grey.empty() && k < variation.per_face; ++k) {
      cv::Mat window = VariedWindow(grey, *faces[i], side, variation, random);
      if (!window.empty()) made[i].push_back(window);
    }
    progress.advance();
  });
  progress.finish();
  HeadWindowCounts counts;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    counts.unread += unread[i] ? 1 : 0;
    counts.off_picture += (!unread[i] && made[i].empty()) ? 1 : 0;
    counts.faces += made[i].empty() ? 0 : 1;
    for (const cv::Mat& w : made[i]) store.add(w);
    counts.windows += made[i].size();
  }
  return counts;
}
