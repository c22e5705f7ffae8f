#pragma once
// XWindowPrep: how a grey window becomes the inputs of one of the face
// finder's networks. The finder and the network trainer both go through
// these functions, so that a network is trained on exactly what it will see.
//
// Windows are blocks of bytes, row-major, the top row first (row r, column c
// at window[r * width + c]); rows and columns are counted from the window's
// top-left pixel. Every result is the float vector handed to
// NeuralNet::set_inputs: entry k becomes the activation of unit k + 1, in the
// window's row-by-row order, each value in -1 .. 1.
//
// Histogram equalisation, used by all three, maps a value v with h(v) pixels
// of that value and K(v) pixels below it, out of n counted pixels, to
// (2 K(v) + h(v)) / n - 1, computed in double precision and stored as float.
//
// The object holds what the face and eye windows need: the 20 x 20 face mask
// "facemask" (255 inside, 0 outside; 320 pixels inside), the 25 x 15 eye mask
// "eyemask" (inside everywhere) and the 3 x 3 lighting matrix, the inverse of
// the normal matrix of a plane fit over the face mask. It is built once and
// never changes; the preparation functions allocate nothing.
// Thread safety: none needed after construction (the functions only read).

#include <cstdint>

#include "detect/XImage.h"
#include "detect/XMatrix.h"

constexpr std::int32_t kCandidateWindowSize = 30;  // "umec": 30 x 30
constexpr std::int32_t kCandidateInputs = kCandidateWindowSize * kCandidateWindowSize;
constexpr std::int32_t kFaceWindowSize = 20;  // "face17c", "face18c": 20 x 20
constexpr std::int32_t kFaceInputs = kFaceWindowSize * kFaceWindowSize;
constexpr std::int32_t kFaceMaskInside = 320;
constexpr std::int32_t kEyeWindowWidth = 25;  // "eye": 25 wide x 15 high
constexpr std::int32_t kEyeWindowHeight = 15;
constexpr std::int32_t kEyeInputs = kEyeWindowWidth * kEyeWindowHeight;
// Lighting-corrected face window values lie in 0 .. kLightingLevels - 1.
constexpr std::int32_t kLightingLevels = 512;

// Copies the window_width x window_height window whose top-left pixel is at
// column `left`, row `top` of a top-down grey image of width x height (row y
// at pixels[y * width]) into `window` (same layout, window_width per row).
// Positions outside the image take the nearest edge pixel: each coordinate is
// clamped to the image. The image must have at least one pixel.
void ReadClampedWindow(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t left,
                       std::int32_t top, std::int32_t window_width, std::int32_t window_height, unsigned char* window);

class XWindowPrep {
 public:
  XWindowPrep();
  XWindowPrep(const XWindowPrep&) = delete;
  XWindowPrep& operator=(const XWindowPrep&) = delete;

  // Candidate window: 30 x 30 bytes in, 900 inputs out; equalised over all
  // 900 pixels.
  static void candidate_inputs(const unsigned char* window, float* inputs);

  // Verifier window: 20 x 20 bytes in, 400 inputs out.
  // 1. Lighting correction (correct_lighting below).
  // 2. Equalisation over the 512 corrected values with the histogram counted
  //    over the 320 pixels inside the face mask only (n = 320); all 400
  //    pixels, inside the mask or not, are mapped by it.
  void face_inputs(const unsigned char* window, float* inputs) const;

  // The lighting correction of a 20 x 20 window: with x = column - 10 and
  // y = row - 10, the sums of x * I, y * I and I over the face mask's inside
  // pixels, multiplied by the lighting matrix, give the plane (a, b, c); every
  // pixel then becomes I - trunc(a * x + b * y + c - 256.5) (toward zero),
  // clamped to 0 .. 511. 400 values out, in window order.
  void correct_lighting(const unsigned char* window, std::int32_t* values) const;

  // Eye window: 25 x 15 bytes in (15 rows of 25), 375 inputs out; equalised
  // over all 375 pixels (the eye mask). When `mirrored` is set each row is
  // read from its last column to its first: input r * 25 + c is window pixel
  // (r, 24 - c). The finder mirrors the windows of a face's right half, so the
  // one eye network sees every eye as a left-half eye.
  void eye_inputs(const unsigned char* window, bool mirrored, float* inputs) const;

  const XByteImage& face_mask() const { return m_face_mask; }
  const XByteImage& eye_mask() const { return m_eye_mask; }
  const XMatrix& lighting() const { return m_lighting; }

 private:
  XByteImage m_face_mask{"facemask"};
  XByteImage m_eye_mask{"eyemask"};
  XMatrix m_lighting;
  double m_plane[9];  // the lighting matrix row by row, for the per-window product
};
