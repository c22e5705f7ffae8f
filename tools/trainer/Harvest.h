#pragma once
// Bootstrapping: the windows of face-free pictures that the networks being
// trained take for faces. Every such window is a false detection of the
// finder in the making, and becomes a negative of the next round.
//
// Candidate harvest: the candidate scan's 30 x 30 windows, one per 10 x 10
// block of every pyramid level (the finder's tiling, moved by a random
// phase per picture and round), where "umec" answers above 0.
// Verifier harvest: 20 x 20 windows every `stride` pixels of every level
// (again with a random phase) where the first verifier answers above 0 and,
// when a second is given, the second does too: a denser scan than the
// finder's verification around candidates, so the verifiers learn from
// everything a candidate could lead them to.
//
// Each round scans a variant of every picture (shrunk by a random factor of
// up to one pyramid step and mirrored at random), so rounds meet windows
// they have not seen. Each picture keeps at most `per_picture` of its false
// windows (a uniform sample, drawn from the picture's own stream), appended
// in picture order.
// Thread safety: as WorkerPool.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/trainer/SampleSet.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/WorkerPool.h"

struct HarvestCounts {
  std::size_t scanned = 0;  // windows evaluated
  std::size_t fired = 0;    // false detections among them
  std::size_t kept = 0;     // added to the set
  double rate() const { return scanned ? static_cast<double>(fired) / static_cast<double>(scanned) : 0.0; }
};

HarvestCounts HarvestCandidates(const std::vector<const FacefreePicture*>& pictures, const TrainNet& umec,
                                std::uint64_t seed, std::size_t per_picture, WindowSet& set, WorkerPool& pool);

// Finder harvest: the finder itself, on the four networks as they stand,
// searches every picture for faces of at least `min_size` pixels; every
// face it reports is false, and the 20 x 20 window of its detection at its
// level, with the 8 windows 2 pixels around it, become negatives. Here
// `scanned` counts pictures and `fired` false faces.
HarvestCounts HarvestFinderFaces(const std::vector<const FacefreePicture*>& pictures,
                                 const std::map<std::string, std::vector<float>>& weights, int min_size,
                                 std::uint64_t seed, std::size_t per_picture, WindowSet& set, WorkerPool& pool);

HarvestCounts HarvestVerifierWindows(const std::vector<const FacefreePicture*>& pictures, const TrainNet& first,
                                     const TrainNet* second, int stride, std::uint64_t seed, std::size_t per_picture,
                                     WindowSet& set, WorkerPool& pool);
