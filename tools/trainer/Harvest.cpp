#include "tools/trainer/Harvest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/rk_round.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/TrainedFinder.h"

namespace {

// Keeps a uniform sample of at most `cap` of the windows offered to it.
class Reservoir {
 public:
  Reservoir(std::size_t cap, std::size_t bytes, std::uint64_t seed) : m_cap(cap), m_bytes(bytes), m_random(seed) {}

  void offer(const unsigned char* window) {
    ++m_seen;
    if (m_kept.size() < m_cap * m_bytes) {
      m_kept.insert(m_kept.end(), window, window + m_bytes);
      return;
    }
    const std::uint64_t slot = m_random.next() % m_seen;
    if (slot < m_cap) std::copy(window, window + m_bytes, m_kept.begin() + static_cast<std::ptrdiff_t>(slot * m_bytes));
  }
  std::size_t seen() const { return m_seen; }
  std::size_t kept() const { return m_kept.size() / m_bytes; }
  const unsigned char* window(std::size_t i) const { return m_kept.data() + i * m_bytes; }

 private:
  std::size_t m_cap, m_bytes;
  TrainRandom m_random;
  std::size_t m_seen = 0;
  std::vector<unsigned char> m_kept;
};

// The picture shrunk by a random factor of up to 1.2 and mirrored at random.
GreyPyramid variant(const GreyPyramid& picture, TrainRandom& random) {
  const double factor = 1.0 / random.uniform(1.0, 1.2);
  cv::Mat grey;
  cv::resize(picture.base(), grey, cv::Size(), factor, factor, cv::INTER_AREA);
  if (random.chance(0.5)) cv::flip(grey, grey, 1);
  return GreyPyramid(grey);
}

// What one picture's scan saw: windows (or pictures) looked at, and false
// detections among them.
struct ScanCounts {
  std::size_t scanned = 0, fired = 0;
};

// Scans a variant of every picture with `scan(pyramid, random, reservoir)`
// on the pool, then appends each picture's kept windows in picture order.
template <class Scan>
HarvestCounts harvest(const std::vector<const FacefreePicture*>& pictures, const char* label, std::uint64_t seed,
                      std::size_t per_picture, WindowSet& set, WorkerPool& pool, Scan scan) {
  std::vector<Reservoir> kept;
  std::vector<ScanCounts> scanned(pictures.size());
  kept.reserve(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    kept.emplace_back(per_picture, set.window_bytes(), TrainRandom::derive(seed, i, 1));
  }
  Progress progress(label, pictures.size());
  pool.run(pictures.size(), [&](std::size_t i) {
    TrainRandom random(TrainRandom::derive(seed, i, 2));
    scanned[i] = scan(variant(pictures[i]->pyramid, random), random, kept[i]);
    progress.advance();
  });
  HarvestCounts counts;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    counts.scanned += scanned[i].scanned;
    counts.fired += scanned[i].fired;
    counts.kept += kept[i].kept();
    for (std::size_t k = 0; k < kept[i].kept(); ++k) set.add(kept[i].window(k), false);
  }
  char note[96];
  std::snprintf(note, sizeof note, "%zu of %zu fired, %zu windows kept", counts.fired, counts.scanned, counts.kept);
  progress.finish(note);
  return counts;
}

}  // namespace

HarvestCounts HarvestCandidates(const std::vector<const FacefreePicture*>& pictures, const TrainNet& umec,
                                std::uint64_t seed, std::size_t per_picture, WindowSet& set, WorkerPool& pool) {
  return harvest(pictures, "harvesting candidate windows", seed, per_picture, set, pool,
                 [&](const GreyPyramid& pyramid, TrainRandom& random, Reservoir& reservoir) {
                   TrainPass pass = umec.make_pass();
                   unsigned char window[kCandidateInputs];
                   float inputs[kCandidateInputs];
                   ScanCounts counts;
                   const int phase_x = static_cast<int>(random.below(10)), phase_y = static_cast<int>(random.below(10));
                   for (int j = 0; j < pyramid.levels(); ++j) {
                     const cv::Mat level = pyramid.level(j);
                     for (int by = 10 + phase_y; by < level.rows; by += 10) {
                       for (int bx = phase_x; bx < level.cols; bx += 10) {
                         ReadClampedWindow(level.data, level.cols, level.rows, bx - 10, by - 10, kCandidateWindowSize,
                                           kCandidateWindowSize, window);
                         XWindowPrep::candidate_inputs(window, inputs);
                         ++counts.scanned;
                         if (umec.forward(inputs, pass) <= 0) continue;
                         ++counts.fired;
                         reservoir.offer(window);
                       }
                     }
                   }
                   return counts;
                 });
}

HarvestCounts HarvestVerifierWindows(const std::vector<const FacefreePicture*>& pictures, const TrainNet& first,
                                     const TrainNet* second, int stride, std::uint64_t seed, std::size_t per_picture,
                                     WindowSet& set, WorkerPool& pool) {
  const XWindowPrep& prep = set.prep();
  return harvest(pictures, "harvesting face windows", seed, per_picture, set, pool,
                 [&](const GreyPyramid& pyramid, TrainRandom& random, Reservoir& reservoir) {
                   TrainPass first_pass = first.make_pass();
                   TrainPass second_pass = second ? second->make_pass() : TrainPass{};
                   unsigned char window[kFaceInputs];
                   float inputs[kFaceInputs];
                   ScanCounts counts;
                   const int phase_x = static_cast<int>(random.below(static_cast<std::uint32_t>(stride)));
                   const int phase_y = static_cast<int>(random.below(static_cast<std::uint32_t>(stride)));
                   for (int j = 0; j < pyramid.levels(); ++j) {
                     const cv::Mat level = pyramid.level(j);
                     for (int y = phase_y; y + kFaceWindowSize <= level.rows; y += stride) {
                       for (int x = phase_x; x + kFaceWindowSize <= level.cols; x += stride) {
                         ReadClampedWindow(level.data, level.cols, level.rows, x, y, kFaceWindowSize, kFaceWindowSize,
                                           window);
                         prep.face_inputs(window, inputs);
                         ++counts.scanned;
                         if (first.forward(inputs, first_pass) <= 0) continue;
                         if (second && second->forward(inputs, second_pass) <= 0) continue;
                         ++counts.fired;
                         reservoir.offer(window);
                       }
                     }
                   }
                   return counts;
                 });
}

HarvestCounts HarvestFinderFaces(const std::vector<const FacefreePicture*>& pictures,
                                 const std::map<std::string, std::vector<float>>& weights, int min_size,
                                 std::uint64_t seed, std::size_t per_picture, WindowSet& set, WorkerPool& pool) {
  return harvest(pictures, "harvesting the finder's faces", seed, per_picture, set, pool,
                 [&](const GreyPyramid& pyramid, TrainRandom&, Reservoir& reservoir) {
                   ScanCounts counts;
                   counts.scanned = 1;
                   const std::unique_ptr<XFaceFinder> finder = MakeFinder(weights);
                   const cv::Mat& picture = pyramid.base();
                   std::vector<XFaceRecord> faces;
                   const int found = finder->FindFaces(picture.cols, picture.rows, picture.data, 0, picture.cols - 1, 0,
                                                       picture.rows - 1, min_size, picture.rows, faces);
                   unsigned char window[kFaceInputs];
                   for (int f = 0; f < found; ++f) {
                     const XFaceRecord& face = faces[static_cast<std::size_t>(f)];
                     const int level = std::clamp(
                         rk_round(std::log((face.right - face.left) / 20.0) / std::log(1.2)), 0, pyramid.levels() - 1);
                     const cv::Mat image = pyramid.level(level);
                     const int x = rk_round(face.left / GreyPyramid::scale(level));
                     const int y = rk_round(face.top / GreyPyramid::scale(level));
                     ++counts.fired;
                     for (int dy = -2; dy <= 2; dy += 2) {
                       for (int dx = -2; dx <= 2; dx += 2) {
                         ReadClampedWindow(image.data, image.cols, image.rows, x + dx, y + dy, kFaceWindowSize,
                                           kFaceWindowSize, window);
                         reservoir.offer(window);
                       }
                     }
                   }
                   return counts;
                 });
}
