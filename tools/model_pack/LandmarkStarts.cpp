/*
 * Links annotated points, head boxes and starting shapes, and fixes the order of the refine
 * passes. A box from FindHead is checked with BoxHoldsEyes; FramingOf then records where the eyes
 * sit in it, and StandInBox turns such a framing back into a box for a face that has none.
 * StartShape places the mean shape on eye guesses, plain or from JitteredGuesses. Annotations are
 * pixels with y down, while boxes and shapes are fractions with y up, so the functions that cross
 * over must flip y.
 */
#include "tools/model_pack/LandmarkStarts.h"

#include <cmath>

#include "detect/cascade_detection.h"
#include "engine/RK_Engine.h"
#include "tools/model_pack/UnitRandom.h"

namespace {

// Points on the edge count as inside.
bool Inside(const RK_NBox& box, const RK_Vector2D& p) {
  return p.x >= box.bottom_left.x && p.x <= box.top_right.x && p.y >= box.bottom_left.y && p.y <= box.top_right.y;
}

// Stretches one draw from 0..1 to -limit..limit: 0.75 with a limit of 8 gives 4. Every call uses
// up one draw, so the order of calls decides which value gets which number.
float Uniform(std::mt19937_64& rng, float limit) {
  return static_cast<float>((2.0 * UnitRandom(rng) - 1.0) * limit);
}

}  // namespace

RK_Vector2D EyeCentre(const Ibug68& points, int first) {
  RK_Vector2D c(0.0f, 0.0f);
  for (int k = first; k < first + 6; ++k) {
    c.x += points[static_cast<std::size_t>(k)].x / 6.0f;
    c.y += points[static_cast<std::size_t>(k)].y / 6.0f;
  }
  return c;
}

bool FindHead(RK_CascadeClassifier& cascade, const RK_Image& picture, RK_NBox& box) {
  // The search limits are those of a default-constructed RK_DetectionParams, so changing these
  // defaults changes both the training starts and the measured figures.
  const RK_DetectionParams p;
  return detect_colour(picture, cascade, box, p.top, p.left, p.width, p.height, 1.15f, 1, p.minprop, p.maxprop) >= 1;
}

bool BoxHoldsEyes(const RK_NBox& box, const Ibug68& points, int width, int height) {
  const RK_Vector2D right = EyeCentre(points, 36);
  const RK_Vector2D left = EyeCentre(points, 42);
  return Inside(box, Normalised({right.x, right.y}, width, height)) &&
         Inside(box, Normalised({left.x, left.y}, width, height));
}

HeadFraming FramingOf(const RK_NBox& box, const Ibug68& points, int width, int height) {
  const float left = box.bottom_left.x * static_cast<float>(width);
  // The box counts y from the bottom and the annotation from the top: an upper edge at 0.75 of a
  // 400 pixel picture lies 100 pixels down.
  const float top = (1.0f - box.top_left.y) * static_cast<float>(height);
  const float w = box.size.x * static_cast<float>(width);
  const RK_Vector2D right = EyeCentre(points, 36), left_eye = EyeCentre(points, 42);
  HeadFraming f;
  f.eye_x = (0.5f * (right.x + left_eye.x) - left) / w;
  // The vertical offset is divided by the width too, so that one scale serves all lengths when
  // StandInBox inverts the framing.
  f.eye_y = (0.5f * (right.y + left_eye.y) - top) / w;
  f.eye_distance = std::hypot(left_eye.x - right.x, left_eye.y - right.y) / w;
  f.aspect = box.size.y * static_cast<float>(height) / w;
  return f;
}

RK_NBox StandInBox(const HeadFraming& framing, const Ibug68& points, int width, int height) {
  const RK_Vector2D right = EyeCentre(points, 36), left = EyeCentre(points, 42);
  const float w = std::hypot(left.x - right.x, left.y - right.y) / framing.eye_distance;
  // With that width, an eye midpoint at 200 and an eye_x of 0.5 put the left edge at 100.
  const float x = 0.5f * (right.x + left.x) - framing.eye_x * w;
  const float y = 0.5f * (right.y + left.y) - framing.eye_y * w;
  RK_NBox box;
  // The picture size goes in as height, then width, the reverse of this function's own parameters.
  box.set(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)),
          static_cast<std::int32_t>(std::lround(w)), static_cast<std::int32_t>(std::lround(w * framing.aspect)), height,
          width);
  return box;
}

RK_AnnoModel2D StartShape(const RK_RegressorCascade& cascade, const RK_Vector2D& s, const RK_EyeGuesses& guesses) {
  RK_AnnoModel2D shape;
  cascade.MeanShape(s, 0.5f, shape);
  place_on_eyes(shape, s, guesses);
  return shape;
}

RK_EyeGuesses JitteredGuesses(const RK_EyeGuesses& guesses, const RK_Vector2D& s, const StartJitter& jitter,
                              std::mt19937_64& rng) {
  // The turn is done in pixels because turning fractions of a picture that is not square would
  // skew the eye line.
  const float rx = guesses.right.x * s.x, ry = guesses.right.y * s.y;
  const float lx = guesses.left.x * s.x, ly = guesses.left.y * s.y;
  const float distance = std::hypot(lx - rx, ly - ry);
  const float angle = Uniform(rng, jitter.degrees) * 3.14159265f / 180.0f;
  const float factor = 1.0f + Uniform(rng, jitter.scale);
  // The shift scales with the face: at an eye distance of 60 and a shift of 0.08 the midpoint
  // moves by up to 4.8 pixels on each axis. The draws run angle, scale, x, y, and another order
  // would give other starts for the same seed.
  const float mx = 0.5f * (rx + lx) + Uniform(rng, jitter.shift) * distance;
  const float my = 0.5f * (ry + ly) + Uniform(rng, jitter.shift) * distance;
  const float c = std::cos(angle) * factor, si = std::sin(angle) * factor;
  const float hx = 0.5f * (lx - rx), hy = 0.5f * (ly - ry);  // midpoint to left eye
  const float ox = c * hx - si * hy, oy = si * hx + c * hy;
  RK_EyeGuesses out;
  // The eyes get opposite offsets, so they stay centred on the moved midpoint and their distance
  // is multiplied by factor.
  out.right = RK_Vector2D((mx - ox) / s.x, (my - oy) / s.y);
  out.left = RK_Vector2D((mx + ox) / s.x, (my + oy) / s.y);
  return out;
}

RK_Vector JitteredShape(const RK_Vector& x, float shift, float scale, float degrees, std::mt19937_64& rng) {
  const float angle = Uniform(rng, degrees) * 3.14159265f / 180.0f;
  const float factor = 1.0f + Uniform(rng, scale);
  const float dx = Uniform(rng, shift), dy = Uniform(rng, shift);
  // The flat shape holds x and y in turn, so there are half as many points as entries.
  const std::int32_t n = x.length() / 2;
  float cx = 0.0f, cy = 0.0f;
  for (std::int32_t k = 0; k < n; ++k) {
    cx += x[2 * k] / static_cast<float>(n);
    cy += x[2 * k + 1] / static_cast<float>(n);
  }
  const float c = std::cos(angle) * factor, si = std::sin(angle) * factor;
  RK_Vector out(x.length());
  for (std::int32_t k = 0; k < n; ++k) {
    const float px = x[2 * k] - cx, py = x[2 * k + 1] - cy;
    // Turning and scaling act on the offset from the centroid, so the centroid itself moves by dx
    // and dy only.
    out[2 * k] = cx + dx + c * px - si * py;
    out[2 * k + 1] = cy + dy + si * px + c * py;
  }
  return out;
}

void RefinePasses(int stage_count, const std::function<void(std::uint32_t)>& refine) {
  const std::uint32_t later = static_cast<std::uint32_t>(first_refine_stage(stage_count));
  refine(0);
  // These repeats leave out the stages before later; with the full pass they make the four calls
  // that FitOne counts.
  for (int pass = 0; pass < 3; ++pass) refine(later);
}

Ibug68 MirroredPoints(const Ibug68& points, int width) {
  Ibug68 out{};
  for (int i = 0; i < kIbugPoints; ++i) {
    // In a mirror image the subject's sides change places, so each point is read from its partner
    // on the other side: the outer corner 36 comes from 45. Without this the right eye's points
    // would lie on the left eye.
    const PixelPoint& p = points[static_cast<std::size_t>(MirroredIbug(i))];
    // The last column is width - 1, so in a picture 100 wide x = 0 becomes 99, matching a
    // horizontal flip of the pixels.
    out[static_cast<std::size_t>(i)] = {static_cast<float>(width - 1) - p.x, p.y};
  }
  return out;
}

bool ReducedTruth(const Ibug68& points, int width, int height, RK_Vector& flat) {
  RK_AnnoModel2D model = OutputModelFromPixels(points, width, height);
  if (!model.reduce_to_face_x()) return false;
  // The flatten arguments are the same as for fitted and starting shapes, so the entries can be
  // compared one by one. When the reduction fails, flat is left as it was.
  model.flatten(RK_Vector2D(static_cast<float>(width), static_cast<float>(height)), flat, true, -1);
  return true;
}

float OuterEyeDistance(const Ibug68& points) {
  return std::hypot(points[36].x - points[45].x, points[36].y - points[45].y);
}
