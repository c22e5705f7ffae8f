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
// The eye scale covers the faces the search meets: eye distances of 17 to
// 37 pixels at the search level, mostly the 30 to 36 of faces found at level
// 7 or above.
//
// Every face or picture draws from its own random stream derived from the
// seed, and the results are appended in input order: the sets do not depend
// on the pool's threads. Thread safety: as WorkerPool.

#include <cstdint>
#include <vector>

#include "tools/trainer/SampleSet.h"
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
// `positives` and `negatives` windows of each face (faces whose eyes are
// too close for the smallest eye scale are skipped).
WindowCounts AddEyeWindows(const std::vector<TrainingFace>& faces, int positives, int negatives, std::uint64_t seed,
                           WindowSet& set, WorkerPool& pool);

// `count` negative windows of the set's size at random places and levels of
// the pictures (spread evenly over the pictures).
WindowCounts AddRandomNonFaces(const std::vector<const FacefreePicture*>& pictures, std::size_t count,
                               std::uint64_t seed, WindowSet& set, WorkerPool& pool);
