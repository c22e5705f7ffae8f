#include "tools/model_pack/LandmarkTrainingSet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/RK_InStream.h"
#include "image/grey_image.h"
#include "tools/model_pack/PictureLighting.h"
#include "tools/model_pack/PictureTurn.h"
#include "tools/model_pack/Statistics.h"
#include "tools/trainer/FaceData.h"
#include "tools/writers/photo_sources.h"

namespace {

enum class Outcome { kKept, kUnreadable, kNoHead, kWrongHead };

// One training picture: a hand face, mirrored or not, as it is (copy 0) or
// as its turned copy `copy`.
struct TrainingPicture {
  std::size_t face = 0;
  bool mirror = false;
  int copy = 0;
};

// Face by face the photograph, its mirror image, then their turned copies;
// then, for the faces turned aside, their extra copies. Without extra
// copies the order (and every seed) is that of the pictures before them.
std::vector<TrainingPicture> PicturesOf(const std::vector<HandFace>& faces, const TrainingSetOptions& options) {
  std::vector<TrainingPicture> pictures;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    // Copy 0 is the untouched picture, so two turned copies give three rounds and, with the mirror
    // images, six pictures per face.
    for (int copy = 0; copy <= options.turned; ++copy) {
      for (const bool mirror : {false, true}) pictures.push_back({f, mirror, copy});
    }
  }
  for (std::size_t f = 0; f < faces.size() && options.aside_copies > 0; ++f) {
    if (!TurnedAside(faces[f], options)) continue;
    for (int extra = 1; extra <= options.aside_copies; ++extra) {
      // Copy numbers go on after the ordinary ones: with `turned` at 2 the first extra is copy 3,
      // so no two copies of a face share a number.
      for (const bool mirror : {false, true}) pictures.push_back({f, mirror, options.turned + extra});
    }
  }
  return pictures;
}

struct Prepared {
  // Starts as unreadable, so Prepare can return early from its first checks without setting it.
  Outcome outcome = Outcome::kUnreadable;
  HeadFraming framing;  // when kept
  LandmarkFace face;
  std::vector<RK_Vector> starts;  // the engine's first
};

// Rows and columns of the working picture kept around the box.
struct Window {
  // The ends are exclusive: columns c0 to c1 - 1 and rows r0 to r1 - 1.
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

Window AroundBox(const RK_NBox& box, int width, int height) {
  const float bw = (box.top_right.x - box.bottom_left.x) * static_cast<float>(width);
  const float bh = (box.top_right.y - box.bottom_left.y) * static_cast<float>(height);
  Window w;
  w.c0 = std::max(0, static_cast<int>(std::floor(box.bottom_left.x * static_cast<float>(width) - 0.5f * bw)));
  w.c1 = std::min(width, static_cast<int>(std::ceil(box.top_right.x * static_cast<float>(width) + 0.5f * bw)));
  w.r0 = std::max(0, static_cast<int>(std::floor(box.bottom_left.y * static_cast<float>(height) - 0.5f * bh)));
  w.r1 = std::min(height, static_cast<int>(std::ceil(box.top_right.y * static_cast<float>(height) + 0.5f * bh)));
  return w;
}

RK_Array2D<unsigned char> Crop(const RK_Array2D<unsigned char>& grey, const Window& w) {
  RK_Array2D<unsigned char> part(w.r1 - w.r0, w.c1 - w.c0);
  for (int r = w.r0; r < w.r1; ++r) {
    for (int c = w.c0; c < w.c1; ++c) part[r - w.r0][c - w.c0] = grey[r][c];
  }
  return part;
}

void Shift(RK_Vector& flat, const Window& w) {
  // The flat shape alternates x and y, so each step moves one point.
  for (std::int32_t k = 0; k + 1 < flat.length(); k += 2) {
    flat[k] -= static_cast<float>(w.c0);
    flat[k + 1] -= static_cast<float>(w.r0);
  }
}

RK_Vector FlatStart(const RK_RegressorCascade& fields, const RK_Vector2D& s, const RK_EyeGuesses& guesses) {
  RK_Vector flat;
  StartShape(fields, s, guesses).flatten(s, flat, true, -1);
  return flat;
}

// Which picture of a hand face: the photograph or its mirror image, as it
// is or turned and relit.
struct Variant {
  bool mirror = false;
  double mirror_shift = 0.0;  // outer-eye distances to the right, mirror images only
  double degrees = 0.0;
  Lighting lighting;
};

// A face as the engine starts it; with `stand_in`, a face the head search
// misses gets the box of that framing instead.
Prepared Prepare(const HandFace& hand, const Variant& variant, const std::vector<unsigned char>& head_record,
                 const RK_RegressorCascade& fields, int jittered, const StartJitter& jitter, std::uint64_t seed,
                 const HeadFraming* stand_in) {
  Prepared out;
  cv::Mat bgr = cv::imread(hand.picture, cv::IMREAD_COLOR);
  // Each call reads its own classifier from the record, so none is shared between pictures
  // prepared in parallel.
  RK_CascadeClassifier head;
  if (bgr.empty() || !LoadHeadCascade(head_record, head)) return out;
  Ibug68 points = hand.points;
  if (variant.mirror) {
    cv::flip(bgr, bgr, 1);
    points = MirroredPoints(points, bgr.cols);
    // Moves the points but not the pixels, so it changes the truth of mirror images alone. A shift
    // of 0.01 at an outer-eye distance of 200 moves each point by 2 pixels.
    const float shift = static_cast<float>(variant.mirror_shift) * OuterEyeDistance(points);
    for (PixelPoint& p : points) p.x += shift;
  }
  // Turning and relighting come before the truth, the head search and the grey picture are taken,
  // so all three see the same altered picture.
  if (variant.degrees != 0.0) TurnAboutEyes(bgr, points, variant.degrees);
  if (variant.lighting.gamma != 1.0 || variant.lighting.contrast != 1.0) Relight(bgr, variant.lighting);
  if (!ReducedTruth(points, bgr.cols, bgr.rows, out.face.truth)) return out;
  const RK_Image image = rk_engine_image(bgr);
  RK_NBox box;
  out.outcome = Outcome::kNoHead;
  if (!FindHead(head, image, box)) {
    if (!stand_in) return out;
  } else if (!BoxHoldsEyes(box, points, bgr.cols, bgr.rows)) {
    out.outcome = Outcome::kWrongHead;
    if (!stand_in) return out;
  } else {
    out.outcome = Outcome::kKept;
    out.framing = FramingOf(box, points, bgr.cols, bgr.rows);
  }
  if (out.outcome != Outcome::kKept) box = StandInBox(*stand_in, points, bgr.cols, bgr.rows);
  out.face.normaliser = OuterEyeDistance(points);
  const RK_Vector2D s(static_cast<float>(bgr.cols), static_cast<float>(bgr.rows));
  const RK_EyeGuesses guesses = eye_guesses(box);
  // The engine's own start must stay first, because BuildTrainingSet takes the front one as such.
  out.starts.push_back(FlatStart(fields, s, guesses));
  // A generator per picture, seeded by the caller, makes the jitter independent of the order in
  // which the pool runs.
  std::mt19937_64 rng(seed);
  for (int j = 0; j < jittered; ++j) out.starts.push_back(FlatStart(fields, s, JitteredGuesses(guesses, s, jitter, rng)));
  RK_Array2D<unsigned char> grey;
  ToGrey(image, grey);
  const Window window = AroundBox(box, bgr.cols, bgr.rows);
  out.face.grey = Crop(grey, window);
  // Truth and starts must move by the same window as the crop. Distances do not change, so the
  // normaliser holds as it is.
  Shift(out.face.truth, window);
  for (RK_Vector& start : out.starts) Shift(start, window);
  return out;
}

// The median of each member over the found heads.
HeadFraming MedianFraming(const std::vector<Prepared>& prepared) {
  std::vector<double> x, y, d, a;
  for (const Prepared& p : prepared) {
    if (p.outcome != Outcome::kKept) continue;
    x.push_back(p.framing.eye_x);
    y.push_back(p.framing.eye_y);
    d.push_back(p.framing.eye_distance);
    a.push_back(p.framing.aspect);
  }
  HeadFraming f;
  if (x.empty()) return f;
  f.eye_x = static_cast<float>(QuantileOf(x, 0.5));
  f.eye_y = static_cast<float>(QuantileOf(y, 0.5));
  f.eye_distance = static_cast<float>(QuantileOf(d, 0.5));
  f.aspect = static_cast<float>(QuantileOf(a, 0.5));
  return f;
}

void Tally(Outcome outcome, bool stood_in, LandmarkCounts& counts) {
  ++counts.pictures;
  if (stood_in) ++counts.stand_in;
  if (outcome == Outcome::kKept) ++counts.kept;
  if (outcome == Outcome::kUnreadable) ++counts.unreadable;
  if (outcome == Outcome::kNoHead) ++counts.no_head;
  if (outcome == Outcome::kWrongHead) ++counts.wrong_head;
}

}  // namespace

// A file that cannot be opened gives an empty vector, which LoadHeadCascade turns down.
std::vector<unsigned char> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool LoadHeadCascade(const std::vector<unsigned char>& record, RK_CascadeClassifier& cascade) {
  RK_InStream in(record.data(), record.size());
  return !record.empty() && cascade.read(in) != nullptr;
}

bool TurnedAside(const HandFace& face, const TrainingSetOptions& options) {
  AnnotatedFace eyes_and_nose;
  const RK_Vector2D right = EyeCentre(face.points, 36), left = EyeCentre(face.points, 42);
  eyes_and_nose.right_eye = {right.x, right.y};
  eyes_and_nose.left_eye = {left.x, left.y};
  eyes_and_nose.nose = {face.points[30].x, face.points[30].y};
  // The sign only tells the side, so faces turned either way qualify. An offset equal to the limit
  // does not.
  return std::fabs(eyes_and_nose.nose_offset()) > options.aside_offset;
}

// Matches the number of steps BuildTrainingSet reports, since only its first run advances the
// progress.
std::size_t TrainingPictureCount(const std::vector<HandFace>& faces, const TrainingSetOptions& options) {
  return PicturesOf(faces, options).size();
}

LandmarkTrainingSet BuildTrainingSet(const std::vector<HandFace>& hand, const std::vector<unsigned char>& head_record,
                                     const RK_RegressorCascade& fields, const TrainingSetOptions& options,
                                     WorkerPool& pool, Progress* progress) {
  const std::vector<TrainingPicture> pictures = PicturesOf(hand, options);
  std::vector<Prepared> prepared(pictures.size());
  const auto prepare = [&](std::size_t i, const HeadFraming* framing) {
    const TrainingPicture& picture = pictures[i];
    Variant variant;
    variant.mirror = picture.mirror;
    variant.mirror_shift = options.mirror_shift;
    const int copy = picture.copy;
    if (copy > 0) variant.degrees = TurnOfCopy(options.seed, i, copy, options.turn_degrees);
    if (copy > 0 && options.relight > 0.0) variant.lighting = LightingOfCopy(options.seed, i, copy, options.relight);
    // Untouched pictures take their seed from the face alone, so adding turned copies does not
    // change their starts. The other seeds begin above that range: with 10 faces, face 3 mirrored
    // gets 7 and a turned copy at position 5 gets 25.
    const std::size_t start_seed = copy == 0 ? picture.face * 2 + (picture.mirror ? 1 : 0) : 2 * hand.size() + i;
    return Prepare(hand[picture.face], variant, head_record, fields, options.jittered, options.jitter,
                   options.seed * 7919u + start_seed, framing);
  };
  pool.run(prepared.size(), [&](std::size_t i) {
    prepared[i] = prepare(i, nullptr);
    if (progress) progress->advance();
  });
  LandmarkTrainingSet set;
  // Needs the whole first run, since the median is taken over every head found.
  set.framing = MedianFraming(prepared);
  std::vector<bool> stood_in(prepared.size(), false);
  if (options.stand_in && set.framing.eye_distance > 0) {
    pool.run(prepared.size(), [&](std::size_t i) {
      if (prepared[i].outcome != Outcome::kNoHead && prepared[i].outcome != Outcome::kWrongHead) return;
      const Outcome missed = prepared[i].outcome;
      prepared[i] = prepare(i, &set.framing);
      stood_in[i] = true;
      prepared[i].outcome = missed;
    });
  }
  // Runs serially in list order, so the set does not depend on which picture the pool finished
  // first.
  for (std::size_t i = 0; i < prepared.size(); ++i) {
    Prepared& p = prepared[i];
    Tally(p.outcome, stood_in[i], set.counts);
    if (p.outcome != Outcome::kKept && !stood_in[i]) continue;
    const std::size_t face = set.faces.size();
    set.faces.push_back(std::move(p.face));
    // Copies the first start, and must do so before the loop below moves the starts away.
    set.engine_starts.push_back(FitTrack{face, p.starts.front()});
    // All starts of a picture share one face index: four jittered starts give five tracks on the
    // same crop and truth.
    for (RK_Vector& start : p.starts) set.tracks.push_back(FitTrack{face, std::move(start)});
  }
  return set;
}
