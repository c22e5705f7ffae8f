#pragma once
// LandmarkStarts: where the engine starts and how it runs the landmark fit,
// for training and measuring the fitter on annotated photographs.
// - the head box: the head cascade run on the colour picture exactly as the
//   engine runs it with its default detection parameters;
// - the start: the cascade's MeanShape for the picture size at scale 0.5,
//   placed on the eye guesses of the box (the pipeline's own functions);
// - jittered starts: the eye guesses moved, turned and scaled at random
//   about their midpoint, then the same placement;
// - the passes: Refine from stage 0, then three times from half the stage
//   count.
// Thread safety: no state (the cascade classifier is used).

#include <cstdint>
#include <functional>
#include <random>

#include "core/RK_NBox.h"
#include "detect/RK_CascadeClassifier.h"
#include "engine/pipeline_geometry.h"
#include "fit/RK_RegressorCascade.h"
#include "image/RK_Image.h"
#include "tools/model_pack/FacePoints.h"

// The engine's head search; false when it finds no head.
bool FindHead(RK_CascadeClassifier& cascade, const RK_Image& picture, RK_NBox& box);

// The centre of the eye whose six iBUG points start at `first` (36 the
// subject's right eye, 42 the left), pixels from the top-left.
RK_Vector2D EyeCentre(const Ibug68& points, int first);

// True when both eye centres of the annotation (the means of iBUG 36-41 and
// 42-47, pixels from the top-left) lie inside the box of a width x height
// picture: the box is the annotated face's.
bool BoxHoldsEyes(const RK_NBox& box, const Ibug68& points, int width, int height);

// Where a head box holds the eyes, in box widths from its top-left corner
// (picture pixels), the eye distance in box widths, and height over width.
struct HeadFraming {
  float eye_x = 0.0f, eye_y = 0.0f, eye_distance = 0.0f, aspect = 1.0f;
};

// The framing of a head box found around the annotated face in a width x
// height picture.
HeadFraming FramingOf(const RK_NBox& box, const Ibug68& points, int width, int height);

// The box (whole pixels) a head of `framing` would have around the
// annotated eyes: FramingOf inverted.
RK_NBox StandInBox(const HeadFraming& framing, const Ibug68& points, int width, int height);

// The engine's start on a picture of size s: the mean shape placed on the
// guesses.
RK_AnnoModel2D StartShape(const RK_RegressorCascade& cascade, const RK_Vector2D& s, const RK_EyeGuesses& guesses);

struct StartJitter {
  float shift = 0.08f;    // of the eye distance, in x and in y
  float scale = 0.08f;    // relative
  float degrees = 8.0f;   // turn
};

// The guesses moved at random within `jitter` (in pixels of a picture of size s).
RK_EyeGuesses JitteredGuesses(const RK_EyeGuesses& guesses, const RK_Vector2D& s, const StartJitter& jitter,
                              std::mt19937_64& rng);

// The flat shape x turned by up to `degrees`, scaled by up to 1 +- `scale`
// and moved by up to `shift` pixels in x and y, about its centroid.
RK_Vector JitteredShape(const RK_Vector& x, float shift, float scale, float degrees, std::mt19937_64& rng);

// The engine's passes over a cascade of `stage_count` stages: refine(0),
// then refine(half the count) three times.
void RefinePasses(int stage_count, const std::function<void(std::uint32_t)>& refine);

// The 68 points of the mirror image of a picture `width` wide.
Ibug68 MirroredPoints(const Ibug68& points, int width);

// The reduced layout's shape of a 68-point annotation, flat, in pixels of
// the engine's picture (y up); false when the layout cannot be reduced.
bool ReducedTruth(const Ibug68& points, int width, int height, RK_Vector& flat);

// The distance between the outer eye corners (iBUG 36 and 45).
float OuterEyeDistance(const Ibug68& points);
