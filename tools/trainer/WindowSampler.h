#pragma once
// Sampling training windows out of a GreyPyramid, and the brightness changes
// applied to them.
//
// A window is given by the plane map from window positions (column, row,
// pixel centres at whole numbers) to level-0 picture positions. The sampler
// reads from the pyramid level whose reduction lies just below the map's
// scale (so a face shrunk into a window is blurred as the finder's pyramid
// blurs it) and interpolates bilinearly there; positions outside the level
// take the nearest edge pixel, as the finder's windows do at picture edges.
//
// Thread safety: no state.

#include <cstdint>

#include "tools/trainer/FaceGeometry.h"
#include "tools/trainer/GreyPyramid.h"
#include "tools/trainer/TrainRandom.h"

// Fills values[r * width + c] with the picture at window_to_picture(c, r);
// returns the fraction of the window's pixels that fall outside the picture
// (by more than half a pixel).
double SampleWindow(const GreyPyramid& pyramid, const Affine2& window_to_picture, int width, int height,
                    float* values);

// A brightness change: contrast gain about mid-grey, offset, gamma, a linear
// ramp across the window (grey levels per window width / height) and noise.
struct Photometric {
  double gain = 1, offset = 0, gamma = 1, ramp_x = 0, ramp_y = 0, noise = 0;
};

// A random brightness change of moderate strength.
Photometric RandomPhotometric(TrainRandom& random);

// Applies the change to sampled values and rounds them to bytes (clamped to
// 0 .. 255); the noise is drawn from `random`.
void ApplyPhotometric(const float* values, int width, int height, const Photometric& change, TrainRandom& random,
                      unsigned char* window);
