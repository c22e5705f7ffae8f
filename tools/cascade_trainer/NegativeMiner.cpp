#include "tools/cascade_trainer/NegativeMiner.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <opencv2/core/utility.hpp>

#include <opencv2/imgproc.hpp>

#include "detect/RK_CascadeClassifier.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/TrainRandom.h"

namespace {

constexpr std::size_t kBatch = 64;
constexpr int kDrawsPerWanted = 20;

// A picture variant with its masks and heads, and its scaled copies as the detector
// makes them (size rounded from the picture's over the scale, bilinear).
class Variant {
 public:
  Variant(const FacefreeScene& scene, double shrink, bool mirrored) {
    cv::resize(scene.grey, m_grey, cv::Size(), shrink, shrink, cv::INTER_AREA);
    if (mirrored) cv::flip(m_grey, m_grey, 1);
    const double sx = static_cast<double>(m_grey.cols) / scene.grey.cols;
    const double sy = static_cast<double>(m_grey.rows) / scene.grey.rows;
    const int flipped = mirrored ? m_grey.cols : 0;
    for (const cv::Rect2d& m : scene.masks) m_masks.push_back(MapRect(m, sx, sy, flipped));
    for (const cv::Rect2d& h : scene.heads) m_heads.push_back(MapRect(h, sx, sy, flipped));
  }

  const cv::Mat& grey() const { return m_grey; }

  bool masked(const cv::Rect2d& r) const { return !MayBeNegative(r, m_masks, m_heads); }

  // The integral image of the variant scaled down by `scale` (cached), resized
  // with the bilinear interpolation the detector uses (the exact variant).
  const cv::Mat& integral(float scale) {
    auto it = m_integrals.find(scale);
    if (it != m_integrals.end()) return it->second;
    const cv::Size size(cvRound(m_grey.cols / scale), cvRound(m_grey.rows / scale));
    cv::Mat scaled, sum;
    cv::resize(m_grey, scaled, size, 0, 0, cv::INTER_LINEAR_EXACT);
    cv::integral(scaled, sum, CV_32S);
    return m_integrals.emplace(scale, sum).first->second;
  }

 private:
  cv::Mat m_grey;
  std::vector<cv::Rect2d> m_masks, m_heads;
  std::map<float, cv::Mat> m_integrals;
};

// The window at `origin` of the integral image's picture, as pixels.
cv::Mat WindowPixels(const cv::Mat& integral, cv::Point origin, cv::Size base) {
  cv::Mat w(base, CV_8UC1);
  for (int r = 0; r < base.height; ++r)
    for (int c = 0; c < base.width; ++c) {
      const int* top = integral.ptr<int>(origin.y + r);
      const int* bottom = integral.ptr<int>(origin.y + r + 1);
      const int x = origin.x + c;
      w.at<unsigned char>(r, c) = static_cast<unsigned char>(bottom[x + 1] - bottom[x] - top[x + 1] + top[x]);
    }
  return w;
}

struct PictureResult {
  std::vector<cv::Mat> windows;
  MiningCounts counts;
};

// Random windows at random scales of the variant, kept when the cascade
// passes them.
void DrawWindows(Variant& v, const RK_Cascade& cascade, std::size_t wanted, TrainRandom& random, PictureResult& out) {
  const cv::Size base(cascade.window_width, cascade.window_height);
  const double largest = std::min(static_cast<double>(v.grey().cols) / base.width,
                                  static_cast<double>(v.grey().rows) / base.height);
  if (largest < 1.0) return;
  for (std::size_t d = 0; d < wanted * kDrawsPerWanted && out.windows.size() < wanted; ++d) {
    const float scale = static_cast<float>(random.log_uniform(1.0, largest));
    const cv::Mat& sum = v.integral(scale);
    const int room_x = sum.cols - 1 - base.width, room_y = sum.rows - 1 - base.height;
    if (room_x < 0 || room_y < 0) continue;
    const cv::Point origin(static_cast<int>(random.below(room_x + 1)), static_cast<int>(random.below(room_y + 1)));
    const cv::Rect2d place(origin.x * scale, origin.y * scale, base.width * scale, base.height * scale);
    ++out.counts.drawn;
    if (v.masked(place) || EvaluateCascade(cascade, sum, origin) != 1) continue;
    ++out.counts.drawn_passed;
    out.windows.push_back(WindowPixels(sum, origin, base));
  }
}

// The detector's scale for a raw window of `width` pixels: the first of
// step^k (as the detector keeps it, in float) whose window is that wide.
float ScaleOfWidth(int width, int base_width, double step) {
  double factor = 1;
  while (cvRound(base_width * factor) < width) factor *= step;
  return static_cast<float>(factor);
}

// The detector (the library's search, OpenCV's results) on the variant; its
// raw windows, a uniform sample of them when more than wanted, checked and cut.
void SearchWindows(Variant& v, const RK_Cascade& cascade, double step, std::size_t wanted, TrainRandom& random,
                   PictureResult& out) {
  RK_CascadeClassifier detector;
  if (!detector.load(cascade)) return;
  const cv::Size base(detector.base_window().width, detector.base_window().height);
  const cv::Mat& grey = v.grey();
  std::vector<rk_rect> raw;
  // One thread: the pictures are already searched in parallel on the
  // trainer's pool, which holds the thread count asked for.
  detector.detect(grey.data, static_cast<std::ptrdiff_t>(grey.step), grey.rows, grey.cols, step, 0,
                  rk_size{base.width, base.height}, rk_size{grey.cols, grey.rows}, raw, 1);
  std::vector<cv::Rect> found;
  for (const rk_rect& r : raw) found.emplace_back(r.x, r.y, r.width, r.height);
  ++out.counts.searched;
  found.erase(std::remove_if(found.begin(), found.end(), [&](const cv::Rect& r) { return v.masked(r); }), found.end());
  // The detector's order depends on its threads; the sample must not.
  std::sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) {
    return std::make_tuple(a.width, a.y, a.x) < std::make_tuple(b.width, b.y, b.x);
  });
  out.counts.detections += found.size();
  for (std::size_t i = 0; i < found.size() && i < wanted; ++i) {
    std::swap(found[i], found[i + random.below(static_cast<std::uint32_t>(found.size() - i))]);
  }
  found.resize(std::min(found.size(), wanted));
  for (const cv::Rect& r : found) {
    const float scale = ScaleOfWidth(r.width, base.width, step);
    const cv::Mat& sum = v.integral(scale);
    const cv::Point origin(cvRound(r.x / scale), cvRound(r.y / scale));
    const bool inside = origin.x + base.width < sum.cols && origin.y + base.height < sum.rows;
    if (!inside || EvaluateCascade(cascade, sum, origin) != 1) {
      ++out.counts.disagreements;
      continue;
    }
    out.windows.push_back(WindowPixels(sum, origin, base));
  }
}

PictureResult MinePicture(const FacefreeScene& scene, const RK_Cascade& cascade, const MiningSettings& settings,
                          std::uint64_t seed) {
  TrainRandom random(seed);
  const double shrink = 1.0 / random.uniform(1.0, settings.scale_step);
  Variant v(scene, shrink, random.chance(0.5));
  PictureResult result;
  result.counts.pictures = 1;
  DrawWindows(v, cascade, settings.per_picture, random, result);
  if (result.windows.size() < settings.per_picture && !cascade.stages.empty()) {
    SearchWindows(v, cascade, settings.scale_step, settings.per_picture - result.windows.size(), random, result);
  }
  return result;
}

void Add(MiningCounts& total, const MiningCounts& c) {
  total.pictures += c.pictures;
  total.drawn += c.drawn;
  total.drawn_passed += c.drawn_passed;
  total.searched += c.searched;
  total.detections += c.detections;
  total.disagreements += c.disagreements;
}

}  // namespace

std::vector<std::size_t> MiningOrder(std::size_t scenes, std::uint64_t seed) {
  std::vector<std::size_t> order(scenes);
  for (std::size_t i = 0; i < scenes; ++i) order[i] = i;
  TrainRandom random(TrainRandom::derive(seed, 0x4f52));
  for (std::size_t i = scenes; i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);
  return order;
}

MiningCounts MineNegatives(const std::vector<FacefreeScene>& scenes, const RK_Cascade& cascade,
                           const MiningSettings& settings, std::size_t count, std::uint64_t seed, WindowStore& out,
                           WorkerPool& pool) {
  const int opencv_threads = cv::getNumThreads();
  cv::setNumThreads(1);  // each task runs its own detector
  MiningCounts total;
  const std::vector<std::size_t> order = MiningOrder(scenes.size(), seed);
  const std::size_t tasks = scenes.size() * static_cast<std::size_t>(settings.max_rounds);
  Progress progress("mining negatives", count);
  for (std::size_t first = 0; first < tasks && total.kept < count; first += kBatch) {
    const std::size_t n = std::min(kBatch, tasks - first);
    std::vector<PictureResult> results(n);
    pool.run(n, [&](std::size_t i) {
      const std::size_t task = first + i;
      results[i] = MinePicture(scenes[order[task % scenes.size()]], cascade, settings, TrainRandom::derive(seed, task));
    });
    for (const PictureResult& r : results) {
      Add(total, r.counts);
      for (const cv::Mat& w : r.windows) {
        if (total.kept == count) break;
        out.add(w);
        ++total.kept;
        progress.advance();
      }
    }
  }
  progress.finish();
  cv::setNumThreads(opencv_threads);
  return total;
}
