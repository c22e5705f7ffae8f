#pragma once
// The training windows of the four networks, cut from the training faces
// with random rotations, scales, shifts, mirroring and brightness changes,
// and from face-free pictures.
//
// Candidate faces ("umec", 30 x 30): the face window (FaceGeometry.h) at a
// size between one pyramid step below and above 20 level pixels, its centre
// anywhere in the window's middle 10 x 10 block, as the candidate scan meets
// faces between its 10 x 10 blocks and pyramid levels.
// Verifier faces ("face17c", "face18c", 20 x 20): the face window with the
// small shifts and scale errors left by the verifier's 2-pixel, one-level
// search around a candidate.
// Eye windows ("eye", 25 x 15): centred on the subject's right eye as it
// appears on the picture's left (positives), or off it by more than a
// margin anywhere in the part of the face the eye search scans (negatives);
// the eye search reads the other half of a face mirrored, so half of the
// windows are cut around the eye on the picture's right and marked mirrored.
// The eye scale covers the faces the search meets: eye distances of 20.5 to
// 37 pixels at the search level, mostly the 30 to 36 of faces found at level
// 7 or above.
//
// Every face or picture draws from its own random stream derived from the
// seed, and the results are appended in input order: the sets do not depend
// on the pool's threads. Thread safety: as WorkerPool.

#include <cstdint>
#include <vector>

#include "tools/trainer/SampleSet.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/WorkerPool.h"

struct WindowCounts {
  std::size_t made = 0;
  std::size_t skipped = 0;  // too much of the window outside the picture, or the face too small
};

// `per_face` positive windows of each face.
WindowCounts AddCandidateFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                               WindowSet& set, WorkerPool& pool);
WindowCounts AddVerifierFaces(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                              WindowSet& set, WorkerPool& pool);
// `per_face` negative windows of each face where the face is badly framed:
// too small (0.6 to 0.86 of the face window: what the search meets one
// level too high) or too large (1.2 to 1.6), or off by 4 to 7 pixels. The
// search runs from the largest faces down and keeps the first level a face
// is verified at, so verifiers that take a face for a larger one place the
// face, and the eye search, at the wrong scale.
WindowCounts AddVerifierNearMisses(const std::vector<TrainingFace>& faces, int per_face, std::uint64_t seed,
                                   WindowSet& set, WorkerPool& pool);
// How many eye windows each face gives: centred on the eye (within 0.035
// eye distances); in the ring between that and 0.09, with a target graded
// from +1 at its inner edge to -1 at its outer one, so that the network's
// answer falls off evenly around the eye; off it by a little (0.09 to 0.3
// eye distances); on the brow above it (0.15 to 0.45 eye distances up, up to
// 0.25 across), where an eye search is most easily fooled; and anywhere else
// in the searched area.
struct EyeWindowCounts {
  int positives = 0, ring = 0, near = 0, brow = 0, far = 0;
  int total() const { return positives + ring + near + brow + far; }
};

// Faces whose eyes are too close for the smallest eye scale are skipped.
WindowCounts AddEyeWindows(const std::vector<TrainingFace>& faces, const EyeWindowCounts& per_face,
                           std::uint64_t seed, WindowSet& set, WorkerPool& pool);

// The finder's eye search, emulated on training faces: each face is framed
// as a detection would frame it (a box off by up to 1.5 face-frame units and
// 10 % in scale, the face turned by up to 10 degrees), the searched part of
// it is cut at a random eye scale of the search level, and every window of
// both halves is given to the eye network as the finder gives it (the right
// half mirrored). Each half's eye is the output-weighted mean of the window
// centres that answer above 0. Windows that answer above 0 although they are
// more than 0.09 eye distances off the eye are the search's false eyes; up
// to `keep_per_face` of them per face become negatives in `misses` (when
// given). Faces are skipped as by AddEyeWindows.
struct EyeSearchResult {
  std::size_t faces = 0;
  std::size_t windows = 0, false_windows = 0;
  std::vector<double> errors;  // per face, the worse eye's error in eye distances (2 when a half finds none)
  cv::Point2d offset_sum;      // found - true eye, summed over the eyes found, in eye distances
  std::size_t eyes_found = 0;
};

EyeSearchResult SearchEyes(const std::vector<TrainingFace>& faces, const TrainNet& eye, std::uint64_t seed,
                           std::size_t keep_per_face, WindowSet* misses, WorkerPool& pool);

// `count` negative windows of the set's size at random places and levels of
// the pictures (spread evenly over the pictures).
WindowCounts AddRandomNonFaces(const std::vector<const FacefreePicture*>& pictures, std::size_t count,
                               std::uint64_t seed, WindowSet& set, WorkerPool& pool);
