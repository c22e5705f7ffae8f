#pragma once
// Bootstrapping the cascade's negatives: windows of face-free pictures that
// the cascade trained so far takes for heads.
//
// Each round scans a variant of every picture (shrunk by a random factor of
// up to one scale step and mirrored at random, both from the picture's own
// stream), so rounds meet windows at new places and scales. In a variant,
// `per_picture` windows are first drawn at random places and scales (the
// detector's own scaling: the picture resized to the scale with OpenCV's
// exact bilinear interpolation, the window cut unscaled) and kept when the
// trainer's evaluator passes them:
// while the cascade lets many windows through this finds them quickly. When
// too few pass, the detector itself searches the variant: the library's
// own cascade search, which gives OpenCV's detectMultiScale's windows, on
// the cascade as the library loads it (no neighbour grouping, windows from
// the base size up, the given scale step), and its
// raw windows become negatives (a uniform sample when more than wanted),
// each cut from the picture resized as the detector resizes it and checked
// with the trainer's evaluator (a window it rejects counts as a
// disagreement and is dropped). Windows that may not be negatives (masks
// and annotated heads, FacefreeScenes.h) are never kept.
//
// Pictures are visited in a seeded random order (MiningOrder), so that
// stages, each with its own seed, mine different pictures: a stage wants far
// fewer pictures than there are, and in the listed order every stage would
// mine the same first few hundred of them. They are processed in fixed
// batches over the pool and their windows
// appended in picture order, so the result depends on the seed only. Each
// task runs its own detector, whose windows do not depend on the threads
// that search. Thread safety: as WorkerPool, from one thread at a time.

#include <cstdint>
#include <vector>

#include "detect/RK_Cascade.h"
#include "tools/cascade_trainer/FacefreeScenes.h"
#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/trainer/WorkerPool.h"

struct MiningCounts {
  std::size_t pictures = 0;       // picture variants searched
  std::size_t drawn = 0;          // random windows tried
  std::size_t drawn_passed = 0;   // of these, passed by the cascade
  std::size_t searched = 0;       // variants searched by the detector
  std::size_t detections = 0;     // raw detector windows that may be negatives
  std::size_t disagreements = 0;  // detector windows the trainer's evaluator rejects
  std::size_t kept = 0;
};

struct MiningSettings {
  double scale_step = 1.1;
  std::size_t per_picture = 40;
  int max_rounds = 8;  // passes over the pictures before giving up
};

// The order in which a stage with this seed visits the scenes: a
// permutation of 0 .. scenes - 1.
std::vector<std::size_t> MiningOrder(std::size_t scenes, std::uint64_t seed);

// Adds up to `count` negatives to `out` (whose size is the cascade's base
// window).
MiningCounts MineNegatives(const std::vector<FacefreeScene>& scenes, const RK_Cascade& cascade,
                           const MiningSettings& settings, std::size_t count, std::uint64_t seed, WindowStore& out,
                           WorkerPool& pool);
