#pragma once
// LandmarkTrainingSet: the training faces of the landmark fitter from the
// 68-point hand annotations: every face and its mirror image (picture
// flipped, points through the mirror map and moved by `mirror_shift`), and,
// on request, copies of both turned in the picture plane (PictureTurn.h) and
// relit (PictureLighting.h), as the engine would see them:
// the head box from the head cascade on the colour picture, the working
// grey picture, the engine's start and `jittered` jittered starts
// (LandmarkStarts.h). To keep the set in memory each face keeps only the
// part of its grey picture around the head box (half a box of margin on
// every side); its shapes are moved into that part's pixels (whole-pixel
// shifts, so the samples read the same picture values).
// Faces without a head box, or whose box is another face's (the
// annotated eyes outside it), are counted and left out, or, with
// `stand_in`, started from a stand-in box: the box the head search's median
// framing (eye midpoint and eye distance in box widths, over the faces it
// found) puts around the annotated eyes.
// Thread safety: none; the work runs on the pool, results in face order.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/model_pack/HandFaces.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/RegressorCascadeTrainer.h"

struct LandmarkCounts {
  int pictures = 0;    // pictures tried (mirror images included)
  int kept = 0;
  int unreadable = 0;  // picture or annotation not usable
  int no_head = 0;
  int wrong_head = 0;
  int stand_in = 0;    // of the no-head and wrong-head ones, started from a stand-in box
};


// How the training pictures are made and started.
struct TrainingSetOptions {
  int jittered = 16;  // jittered starts per picture besides the engine's
  StartJitter jitter;
  std::uint64_t seed = 1;
  bool stand_in = false;
  int turned = 0;               // turned copies of every picture and mirror image
  double turn_degrees = 15.0;   // each turned by up to this much either way
  double relight = 0.0;         // and relit, gamma and contrast within 1 + relight
  // The mirror images' points moved this many outer-eye distances towards
  // the picture's right (x growing) after the mirror map: a hand annotation
  // that lies off the face's features by some amount to the right keeps that
  // offset in the mirror image, instead of turning it into one to the left.
  double mirror_shift = 0.0;
  // Faces turned aside (the nose tip off the eye midpoint along the eye line
  // by more than `aside_offset` eye distances) get `aside_copies` more
  // turned copies of the picture and of its mirror image, after all the
  // others, so that the fitter sees more of the poses it misses most.
  int aside_copies = 0;
  double aside_offset = 0.3;
};

struct LandmarkTrainingSet {
  std::vector<LandmarkFace> faces;
  std::vector<FitTrack> engine_starts;  // one per face
  std::vector<FitTrack> tracks;         // the engine's starts, then the jittered ones, face by face
  LandmarkCounts counts;
  HeadFraming framing;  // the median over the faces whose head was found
};

// `head_record`: the bytes of the head cascade record (HS.data).
LandmarkTrainingSet BuildTrainingSet(const std::vector<HandFace>& hand, const std::vector<unsigned char>& head_record,
                                     const RK_RegressorCascade& fields, const TrainingSetOptions& options,
                                     WorkerPool& pool, Progress* progress);

// Whether a hand face counts as turned aside under `options`.
bool TurnedAside(const HandFace& face, const TrainingSetOptions& options);

// The pictures BuildTrainingSet tries for `faces`.
std::size_t TrainingPictureCount(const std::vector<HandFace>& faces, const TrainingSetOptions& options);

// Reads a whole file; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

// A head cascade read from record bytes; false when they do not hold one.
bool LoadHeadCascade(const std::vector<unsigned char>& record, RK_CascadeClassifier& cascade);
