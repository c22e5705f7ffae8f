#include "tools/trainer/Harvest.h"

#include <cstdio>

#include "tools/trainer/Progress.h"
#include "tools/trainer/TrainRandom.h"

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

// Scans every picture with `scan(picture, random, pass buffers, reservoir)`
// on the pool, then appends each picture's kept windows in picture order.
template <class Scan>
HarvestCounts harvest(const std::vector<const FacefreePicture*>& pictures, const char* label, std::uint64_t seed,
                      std::size_t per_picture, WindowSet& set, WorkerPool& pool, Scan scan) {
  std::vector<Reservoir> kept;
  std::vector<std::size_t> scanned(pictures.size(), 0);
  kept.reserve(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    kept.emplace_back(per_picture, set.window_bytes(), TrainRandom::derive(seed, i, 1));
  }
  Progress progress(label, pictures.size());
  pool.run(pictures.size(), [&](std::size_t i) {
    TrainRandom random(TrainRandom::derive(seed, i, 2));
    scanned[i] = scan(pictures[i]->pyramid, random, kept[i]);
    progress.advance();
  });
  HarvestCounts counts;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    counts.scanned += scanned[i];
    counts.fired += kept[i].seen();
    counts.kept += kept[i].kept();
    for (std::size_t k = 0; k < kept[i].kept(); ++k) set.add(kept[i].window(k), false);
  }
  char note[96];
  std::snprintf(note, sizeof note, "%zu of %zu windows fired, %zu kept", counts.fired, counts.scanned, counts.kept);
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
                   std::size_t scanned = 0;
                   const int phase_x = static_cast<int>(random.below(10)), phase_y = static_cast<int>(random.below(10));
                   for (int j = 0; j < pyramid.levels(); ++j) {
                     const cv::Mat level = pyramid.level(j);
                     for (int by = 10 + phase_y; by < level.rows; by += 10) {
                       for (int bx = phase_x; bx < level.cols; bx += 10) {
                         ReadClampedWindow(level.data, level.cols, level.rows, bx - 10, by - 10, kCandidateWindowSize,
                                           kCandidateWindowSize, window);
                         XWindowPrep::candidate_inputs(window, inputs);
                         ++scanned;
                         if (umec.forward(inputs, pass) > 0) reservoir.offer(window);
                       }
                     }
                   }
                   return scanned;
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
                   std::size_t scanned = 0;
                   const int phase_x = static_cast<int>(random.below(static_cast<std::uint32_t>(stride)));
                   const int phase_y = static_cast<int>(random.below(static_cast<std::uint32_t>(stride)));
                   for (int j = 0; j < pyramid.levels(); ++j) {
                     const cv::Mat level = pyramid.level(j);
                     for (int y = phase_y; y + kFaceWindowSize <= level.rows; y += stride) {
                       for (int x = phase_x; x + kFaceWindowSize <= level.cols; x += stride) {
                         ReadClampedWindow(level.data, level.cols, level.rows, x, y, kFaceWindowSize, kFaceWindowSize,
                                           window);
                         prep.face_inputs(window, inputs);
                         ++scanned;
                         if (first.forward(inputs, first_pass) <= 0) continue;
                         if (second && second->forward(inputs, second_pass) <= 0) continue;
                         reservoir.offer(window);
                       }
                     }
                   }
                   return scanned;
                 });
}
