// The landmark fitter's trainers on synthetic faces (no research data):
// pictures of the synthetic face drawn at random places, sizes and turns,
// with starts moved off the hand shape. One boosting stage must bring the
// starts closer, on the training faces and on fresh ones; the library's
// own readers must take both records and fit exactly as the trainers do;
// the bytes depend on the seed only, not on the number of threads.

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/RK_InStream.h"
#include "image/grey_image.h"
#include "tests/model_pack/synthetic_ibug.h"
#include "tools/model_pack/FitErrorTrainer.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/RegressorCascadeTrainer.h"
#include "tools/writers/photo_sources.h"

namespace {

// Faces are drawn from seeded generators and rendered as grey pictures, and each gets several
// jittered starting shapes that refer back to it by index. Training moves those shapes in place,
// so a test that needs the original starts rebuilds the set from its seed or trains on a copy.
// Shapes travel in two forms: flat coordinate vectors, which the errors are measured on, and
// annotation models, which the refiners work on, with a pair of helpers converting between them.
// The closing test leaves training aside and checks only the geometry of head boxes.
constexpr int kSide = synthetic_ibug::kSide;

float Between(std::mt19937& rng, float limit) {
  // The remainder runs from 0 to 2000, so the result covers -limit to +limit, both ends included,
  // in steps of limit / 1000. With limit 10, a remainder of 500 gives 10 * (0.5 - 1) = -5.
  return limit * (static_cast<float>(rng() % 2001) / 1000.0f - 1.0f);
}

// The synthetic face turned, scaled and moved about the picture centre.
Ibug68 MovedFace(std::mt19937& rng) {
  // The order of the draws is part of what a seed means: angle, scale, dx, then dy. Reordering
  // them or adding one changes the faces that follow, and the error ratios the tests expect were
  // set on particular seeds.
  const float angle = Between(rng, 10.0f) * 3.14159265f / 180.0f;
  const float scale = 1.0f + Between(rng, 0.12f);
  const float dx = Between(rng, 10.0f), dy = Between(rng, 10.0f);
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  Ibug68 points = synthetic_ibug::Face();
  for (PixelPoint& p : points) {
    const float x = p.x - 100.0f, y = p.y - 100.0f;
    // Both coordinates are read into x and y beforehand, because the new y needs the old x. The
    // centre (100, 100) itself lands on (100 + dx, 100 + dy), whatever the angle and scale.
    p = {100.0f + dx + c * x - s * y, 100.0f + dy + s * x + c * y};
  }
  return points;
}

// Both ends are included, so Polygon(f, 36, 41) has six corners. Corners are rounded to whole
// pixels, so a drawn outline can lie up to half a pixel from the true point on either axis.
std::vector<cv::Point> Polygon(const Ibug68& f, int first, int last) {
  std::vector<cv::Point> polygon;
  for (int i = first; i <= last; ++i) {
    polygon.emplace_back(cvRound(f[static_cast<std::size_t>(i)].x), cvRound(f[static_cast<std::size_t>(i)].y));
  }
  return polygon;
}

// Dark features on a lit face on a darker background, softened.
cv::Mat Draw(const Ibug68& f) {
  cv::Mat bgr(kSide, kSide, CV_8UC3, cv::Scalar(90, 90, 90));
  // Painting order matters, since later shapes cover earlier ones: the face goes down before its
  // features, and the outer mouth (48 to 59) before the inner mouth (60 to 67), which it would
  // otherwise hide.
  cv::fillConvexPoly(bgr, Polygon(f, 0, 26), cv::Scalar(180, 180, 180));
  cv::polylines(bgr, Polygon(f, 17, 21), false, cv::Scalar(60, 60, 60), 4);
  cv::polylines(bgr, Polygon(f, 22, 26), false, cv::Scalar(60, 60, 60), 4);
  cv::polylines(bgr, Polygon(f, 27, 30), false, cv::Scalar(130, 130, 130), 3);
  cv::polylines(bgr, Polygon(f, 31, 35), false, cv::Scalar(100, 100, 100), 3);
  cv::fillConvexPoly(bgr, Polygon(f, 36, 41), cv::Scalar(40, 40, 40));
  cv::fillConvexPoly(bgr, Polygon(f, 42, 47), cv::Scalar(40, 40, 40));
  cv::fillConvexPoly(bgr, Polygon(f, 48, 59), cv::Scalar(80, 80, 80));
  cv::fillConvexPoly(bgr, Polygon(f, 60, 67), cv::Scalar(140, 140, 140));
  cv::GaussianBlur(bgr, bgr, cv::Size(5, 5), 1.5);
  return bgr;
}

// A track names its face by position in faces, so the order of faces must not change once tracks
// exist. Several tracks may share one face.
struct SyntheticSet {
  std::vector<LandmarkFace> faces;
  std::vector<FitTrack> tracks;
};

SyntheticSet MakeSet(unsigned seed, int faces, int starts) {
  std::mt19937 rng(seed);
  // Starts have a generator of their own, so the number of starts per face does not disturb the
  // faces: MakeSet(1, 40, 3) and MakeSet(1, 40, 1) hold the same 40 faces.
  std::mt19937_64 start_rng(seed);
  SyntheticSet set;
  for (int i = 0; i < faces; ++i) {
    const Ibug68 points = MovedFace(rng);
    LandmarkFace face;
    ToGrey(rk_engine_image(Draw(points)), face.grey);
    // The truth has to be filled before the starts below are made from it. EXPECT is used because
    // GoogleTest's ASSERT macros cannot return from a function with a result.
    EXPECT_TRUE(ReducedTruth(points, kSide, kSide, face.truth));
    face.normaliser = OuterEyeDistance(points);
    for (int j = 0; j < starts; ++j) {
      // The face is appended only after this loop, so the current size of faces is the index it
      // will get.
      set.tracks.push_back(FitTrack{set.faces.size(), JitteredShape(face.truth, 6.0f, 0.08f, 6.0f, start_rng)});
    }
    set.faces.push_back(std::move(face));
  }
  return set;
}

CascadeSettings SmallSettings(int stages, std::uint64_t seed) {
  CascadeSettings s;
  s.stages = stages;
  s.samples = 200;
  s.boost.trees = 40;
  s.boost.depth = 3;
  s.boost.pairs = 24;
  s.boost.candidates = 12;
  s.boost.locality = 0.05f;  // near pairs, as train_landmarks draws them
  s.seed = seed;
  return s;
}

// The mean is over starts, not faces, each error using its own face's normaliser. The set must
// hold at least one track, or the division is 0 / 0.
double MeanError(const SyntheticSet& set) {
  double sum = 0.0;
  for (const FitTrack& t : set.tracks) sum += ShapeError(t.shape, set.faces[t.face].truth, set.faces[t.face].normaliser);
  return sum / static_cast<double>(set.tracks.size());
}

const RK_AnnoModel2D& MeanModel() {
  static const RK_AnnoModel2D model = ReducedMeanModel(synthetic_ibug::Mean());
  return model;
}

const RK_Vector2D kMeanFrame(MeanFace3D::kFrame, MeanFace3D::kFrame);

std::vector<unsigned char> CascadeBytes(const RegressorCascadeTrainer& trainer) {
  RK_OutStream out;
  EXPECT_TRUE(trainer.Write(out));
  return out.bytes();
}

// The model form of a flat shape on `image`.
RK_AnnoModel2D ModelOf(const RK_Vector& flat, const RK_Array2D<unsigned char>& image) {
  // The copy of the mean model supplies the labels and point counts, which the flat vector lacks;
  // unflatten then puts the coordinates in. The picture size and flag must match those in FlatOf
  // for the two to undo each other.
  RK_AnnoModel2D model = MeanModel();
  model.unflatten(RK_Vector2D(static_cast<float>(image.cols()), static_cast<float>(image.rows())), flat, true);
  return model;
}

RK_Vector FlatOf(const RK_AnnoModel2D& model, const RK_Array2D<unsigned char>& image) {
  RK_Vector flat;
  model.flatten(RK_Vector2D(static_cast<float>(image.cols()), static_cast<float>(image.rows())), flat, true, -1);
  return flat;
}

// The lengths are checked first so that the loop cannot index past b. Values are compared with ==
// and no tolerance. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectSameBits(const RK_Vector& a, const RK_Vector& b) {
  ASSERT_EQ(a.length(), b.length());
  for (std::int32_t k = 0; k < a.length(); ++k) ASSERT_EQ(a[k], b[k]) << "coordinate " << k;
}

TEST(LandmarkTrainer, OneStageBringsTrainingAndFreshStartsCloser) {
  SyntheticSet training = MakeSet(1, 40, 3);
  WorkerPool pool(2);
  RegressorCascadeTrainer trainer(MeanModel(), kMeanFrame, SmallSettings(1, 3));
  const std::vector<double> errors = trainer.Train(training.faces, training.tracks, pool, nullptr);
  // Train returns one error for the starts and one after each stage, so one stage gives two.
  ASSERT_EQ(errors.size(), 2u);
  // The set is built again from the same seed because Train has already moved the tracks in
  // training; those now match errors[1] instead.
  EXPECT_NEAR(errors[0], MeanError(MakeSet(1, 40, 3)), 1e-9);
  EXPECT_NEAR(errors[1], MeanError(training), 1e-9);
  EXPECT_LT(errors[1], 0.7 * errors[0]);

  SyntheticSet fresh = MakeSet(2, 10, 2);
  const double before = MeanError(fresh);
  for (FitTrack& t : fresh.tracks) {
    const RK_Array2D<unsigned char>& grey = fresh.faces[t.face].grey;
    RK_AnnoModel2D model = ModelOf(t.shape, grey);
    trainer.Refine(grey, model, 0);
    t.shape = FlatOf(model, grey);
  }
  // The bound is looser than the 0.7 for the training faces, as these faces were not seen in
  // training.
  EXPECT_LT(MeanError(fresh), 0.85 * before);
}

TEST(LandmarkTrainer, LibraryReadsBothRecordsAndFitsBitForBit) {
  SyntheticSet training = MakeSet(3, 30, 2);
  WorkerPool pool(2);
  RegressorCascadeTrainer trainer(MeanModel(), kMeanFrame, SmallSettings(3, 5));
  ASSERT_EQ(trainer.Train(training.faces, training.tracks, pool, nullptr).size(), 4u);
  FitErrorTrainer fit_error(trainer.fields());
  // This comes after the cascade's training on purpose: the tracks now hold the fitted shapes, and
  // the trainer takes its fields from the trained cascade.
  ASSERT_TRUE(fit_error.Train(training.faces, training.tracks, SmallSettings(1, 5).boost, 9, pool, nullptr));

  const std::vector<unsigned char> cascade_bytes = CascadeBytes(trainer);
  RK_InStream cascade_in(cascade_bytes.data(), cascade_bytes.size());
  RK_RegressorCascade cascade;
  ASSERT_NE(cascade.Read(cascade_in), nullptr);
  // Nothing may be left over, which shows that the reader consumes exactly what the writer
  // produced.
  EXPECT_EQ(cascade_in.remaining(), 0u);
  ASSERT_EQ(cascade.stage_count(), 3);
  RK_OutStream fit_out;
  ASSERT_TRUE(fit_error.Write(fit_out));
  RK_InStream fit_in(fit_out.bytes().data(), fit_out.size());
  RK_FitErrorModel fit_model;
  ASSERT_NE(fit_model.Read(fit_in), nullptr);

  const SyntheticSet fresh = MakeSet(4, 4, 2);
  for (const FitTrack& t : fresh.tracks) {
    const RK_Array2D<unsigned char>& grey = fresh.faces[t.face].grey;
    // Starting stages 0, 1 and 2 exist in a three-stage cascade; 7 lies past the end, where both
    // sides must still agree.
    for (const std::uint32_t first : {0u, 1u, 2u, 7u}) {
      RK_AnnoModel2D ours = ModelOf(t.shape, grey), library = ModelOf(t.shape, grey);
      trainer.Refine(grey, ours, first);
      cascade.Refine(grey, library, false, first);
      ExpectSameBits(FlatOf(ours, grey), FlatOf(library, grey));
    }
    RK_AnnoModel2D ours = ModelOf(t.shape, grey), library = ModelOf(t.shape, grey);
    RefinePasses(trainer.stage_count(), [&](std::uint32_t first) { trainer.Refine(grey, ours, first); });
    RefinePasses(cascade.stage_count(), [&](std::uint32_t first) { cascade.Refine(grey, library, false, first); });
    const RK_Vector fitted = FlatOf(ours, grey);
    ExpectSameBits(fitted, FlatOf(library, grey));
    // Without this check, two refiners that both left the start untouched would pass the
    // comparisons above. A normaliser of 1 keeps the error in the shape's own units.
    EXPECT_GT(ShapeError(fitted, t.shape, 1.0f), 0.5) << "the stages moved the shape";
    EXPECT_EQ(fit_error.Score(grey, fitted), fit_model.FitError(grey, library));
  }
}

TEST(LandmarkTrainer, SameSeedSameBytesWhateverTheThreads) {
  const SyntheticSet set = MakeSet(5, 12, 2);
  auto train = [&](std::uint64_t seed, int threads) {
    // Each run trains on its own copy, since Train moves the tracks and a later run would
    // otherwise begin from fitted shapes.
    SyntheticSet copy = set;
    WorkerPool pool(threads);
    RegressorCascadeTrainer trainer(MeanModel(), kMeanFrame, SmallSettings(2, seed));
    EXPECT_EQ(trainer.Train(copy.faces, copy.tracks, pool, nullptr).size(), 3u);
    return CascadeBytes(trainer);
  };
  const std::vector<unsigned char> one_thread = train(7, 1);
  EXPECT_EQ(one_thread, train(7, 2));
  // A different seed on the same faces must change the bytes; otherwise the equality above could
  // hold merely because the seed was ignored.
  EXPECT_NE(one_thread, train(8, 2));
}

// Whether flat coordinate k of the mean model belongs to an eye annotation.
std::vector<bool> EyeCoordinates(const RK_AnnoModel2D& model) {
  std::vector<bool> eye;
  for (std::int32_t a = 0; a < model.count(); ++a) {
    const bool is_eye = model[a].label == "RIGHT EYE" || model[a].label == "LEFT EYE";
    // Each point takes two entries, x then y, in annotation order, to line up with the flat shape.
    // An eye of 4 points adds 8 true entries.
    for (std::int32_t p = 0; p < 2 * model[a].count(); ++p) eye.push_back(is_eye);
  }
  return eye;
}

double EyeError(const RK_Vector& shape, const RK_Vector& truth, const std::vector<bool>& eye) {
  double sum = 0.0;
  for (std::int32_t k = 0; k < shape.length(); k += 2) {
    // Testing the x entry is enough, because both coordinates of a point carry the same flag. The
    // result is a sum without a normaliser, so compare it only over the same faces.
    if (eye[static_cast<std::size_t>(k)]) sum += std::hypot(shape[k] - truth[k], shape[k + 1] - truth[k + 1]);
  }
  return sum;
}

// An eye stage moves the eye points alone, and brings them closer on fresh
// faces whose other points sit where the whole-face stage left them.
TEST(LandmarkTrainer, EyeStageMovesTheEyePointsAloneAndCloser) {
  SyntheticSet training = MakeSet(6, 40, 3);
  WorkerPool pool(2);
  CascadeSettings settings = SmallSettings(2, 3);
  // The eye stage is counted within the two stages, not added to them: stage 0 fits the whole face
  // and stage 1 the eyes, hence three errors from Train.
  settings.eye_stages = 1;
  RegressorCascadeTrainer trainer(MeanModel(), kMeanFrame, settings);
  ASSERT_EQ(trainer.Train(training.faces, training.tracks, pool, nullptr).size(), 3u);
  EXPECT_GT(trainer.eye_sample_count(), 20u);
  EXPECT_LT(trainer.eye_sample_count(), 100u);

  const std::vector<bool> eye = EyeCoordinates(MeanModel());
  SyntheticSet fresh = MakeSet(7, 10, 2);
  double before = 0.0, after = 0.0, eye_move = 0.0, other_move = 0.0;
  for (FitTrack& t : fresh.tracks) {
    RK_Bilinear<unsigned char> grey(fresh.faces[t.face].grey);
    RK_Vector features, update;
    trainer.ApplyStage(0, grey, t.shape, features, update);
    // ApplyStage changes t.shape in place, so the shape is copied between the two stages; the
    // moves measured below are then those of the eye stage alone.
    const RK_Vector start = t.shape;
    trainer.ApplyStage(1, grey, t.shape, features, update);
    const RK_Vector& truth = fresh.faces[t.face].truth;
    before += EyeError(start, truth, eye);
    after += EyeError(t.shape, truth, eye);
    for (std::int32_t k = 0; k < start.length(); ++k) {
      const double move = std::fabs(t.shape[k] - start[k]);
      if (eye[static_cast<std::size_t>(k)]) {
        eye_move = std::max(eye_move, move);
      } else {
        other_move = std::max(other_move, move);
      }
    }
  }
  EXPECT_LT(after, 0.9 * before);
  // The other points' leaves are zero up to the compact record's 8-bit
  // steps, which the eye points' range sets.
  EXPECT_GT(eye_move, 0.5);
  // The bound scales with the largest eye move: if that is 2, no other coordinate may move by 0.04
  // or more.
  EXPECT_LT(other_move, 0.02 * eye_move);
}

// A face's found head box, its framing, and the stand-in box that framing
// puts around the same eyes in another picture size: the same pixel
// rectangle, up to rounding to whole pixels.
TEST(LandmarkStarts, StandInBoxFramesTheEyesAsTheFoundBoxDid) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    const Ibug68 points = MovedFace(rng);
    RK_NBox found;
    // The box shrinks and shifts from trial to trial, and its height exceeds its width by 0, 1 or
    // 2, so width and height are not interchangeable. Trial 19 gives x 39, y 19, w 143, h 144.
    const int x = 20 + trial, y = 10 + trial / 2, w = 200 - 3 * trial, h = w + trial % 3;
    found.set(x, y, w, h, kSide, kSide);
    const HeadFraming framing = FramingOf(found, points, kSide, kSide);
    // The points keep their pixel positions while the picture grows by 2 across and 3 down;
    // unequal factors expose a mix-up of width and height.
    const RK_NBox again = StandInBox(framing, points, 2 * kSide, 3 * kSide);
    // The same pixels, read back in the larger picture.
    EXPECT_NEAR(again.bottom_left.x * 2 * kSide, x, 1.0f) << trial;
    // Box coordinates are fractions of the picture with y measured upwards, so the distance from
    // the top is 1 - y times the height.
    EXPECT_NEAR((1.0f - again.top_left.y) * 3 * kSide, y, 1.0f) << trial;
    EXPECT_NEAR(again.size.x * 2 * kSide, w, 1.0f) << trial;
    EXPECT_NEAR(again.size.y * 3 * kSide, h, 1.0f) << trial;
  }
}


}  // namespace
