#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include <opencv2/imgproc.hpp>

#include "CascadeFixtures.h"
#include "core/RK_InStream.h"
#include "tools/cascade_trainer/CascadeTrainer.h"
#include "tools/cascade_trainer/DetectedFaceMasks.h"
#include "tools/cascade_trainer/HeadWindows.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/trainer/TempFolder.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/cascade_sources.h"
#include "tools/writers/cascade_writers.h"

namespace {

constexpr int kSide = 16;

CascadeSettings TinySettings(std::uint64_t seed, int stages, int depth) {
  CascadeSettings s;
  s.stages = stages;
  s.target_false_alarm = 1e-9;
  s.stage.hit_rate = 0.99;
  s.stage.false_alarm = 0.3;
  s.stage.max_trees = 8;
  s.stage.depth = depth;
  s.negatives = 300;
  s.mining.per_picture = 10;
  s.mining.max_rounds = 4;
  s.seed = seed;
  return s;
}

// Trains a tiny cascade of trees of `depth` levels on synthetic heads; its
// record bytes.
std::vector<unsigned char> TrainTiny(std::uint64_t seed, int threads, int stages, RK_Cascade cascade,
                                     int depth = 1) {
  WorkerPool pool(threads);
  const WindowStore heads = SyntheticHeads(kSide, 300, 3);
  const std::vector<FacefreeScene> scenes = SyntheticScenes(40, 4);
  std::vector<StageReport> reports;
  std::string error;
  EXPECT_TRUE(TrainCascade(heads, scenes, TinySettings(seed, stages, depth), cascade, reports, pool, error)) << error;
  RK_OutStream out;
  rk_write(out, cascade);
  return out.bytes();
}

RK_Cascade ReadBack(const std::vector<unsigned char>& bytes, RK_CascadeClassifier& classifier) {
  RK_InStream in(bytes.data(), bytes.size());
  EXPECT_NE(classifier.read(in), nullptr);
  EXPECT_EQ(in.remaining(), 0u);
  return classifier.cascade();
}

// A picture with synthetic heads on noise, for the detector.
cv::Mat HeadsOnNoise() {
  cv::Mat picture = NoisePicture({150, 110}, 20, 220, 91);
  const WindowStore heads = SyntheticHeads(kSide, 6, 92);
  for (std::size_t i = 0; i < heads.count(); ++i) {
    heads.window(i).copyTo(picture(cv::Rect(static_cast<int>(10 + 22 * i), static_cast<int>(8 + 14 * i), kSide, kSide)));
  }
  return picture;
}

// The trained cascade of stumps or of two-level trees, written by the record
// writer and read back by the library's reader, is what the trainer trained
// (and OpenCV's cascade text of it reads back to the same record); OpenCV's
// detector and the library's search accept exactly the windows the
// trainer's evaluator accepts.
TEST(CascadeTrainer, ReaderAndDetectorAgreeWithTheTrainer) {
  for (const int depth : {1, 2}) {
    SCOPED_TRACE(depth);
    const std::vector<unsigned char> bytes = TrainTiny(1, 2, 3, EmptyCascade(kSide, kSide), depth);
    RK_CascadeClassifier classifier;
    const RK_Cascade cascade = ReadBack(bytes, classifier);
    ASSERT_FALSE(classifier.empty());
    ASSERT_EQ(cascade.stages.size(), 3u);
    const std::int32_t largest = *std::max_element(cascade.node_counts.begin(), cascade.node_counts.end());
    EXPECT_EQ(largest, depth == 1 ? 1 : 3);
    EXPECT_EQ(cascade.stump_based, depth == 1 ? 1 : 0);
    RK_OutStream again;
    rk_write(again, cascade);
    EXPECT_EQ(again.bytes(), bytes);
    RK_Cascade from_text;
    std::string error;
    ASSERT_TRUE(rk_cascade_from_opencv_text(cascade.opencv_text(), from_text, error)) << error;
    RK_OutStream text_bytes;
    rk_write(text_bytes, from_text);
    EXPECT_EQ(text_bytes.bytes(), bytes);
    for (const cv::Mat& picture : {HeadsOnNoise(), NoisePicture({150, 110}, 0, 255, 93)}) {
      const std::vector<cv::Rect> mine = EmulatedScan(cascade, picture);
      EXPECT_EQ(DetectorScan(classifier, picture), mine);
      EXPECT_EQ(LibraryScan(classifier, picture), mine);
    }
    EXPECT_FALSE(EmulatedScan(cascade, HeadsOnNoise()).empty());
  }
}

TEST(CascadeTrainer, SameSeedSameBytesWhateverTheThreads) {
  for (const int depth : {1, 2}) {
    SCOPED_TRACE(depth);
    const std::vector<unsigned char> one = TrainTiny(7, 1, 3, EmptyCascade(kSide, kSide), depth);
    EXPECT_EQ(TrainTiny(7, 2, 3, EmptyCascade(kSide, kSide), depth), one);
    EXPECT_NE(TrainTiny(8, 2, 3, EmptyCascade(kSide, kSide), depth), one);
  }
}

// Resumed from its record after two stages, a run writes the bytes of one
// that never stopped.
TEST(CascadeTrainer, ResumedRunWritesTheSameBytes) {
  const std::vector<unsigned char> straight = TrainTiny(7, 2, 3, EmptyCascade(kSide, kSide));
  RK_CascadeClassifier classifier;
  const RK_Cascade two = ReadBack(TrainTiny(7, 2, 2, EmptyCascade(kSide, kSide)), classifier);
  EXPECT_EQ(TrainTiny(7, 2, 3, two), straight);
}

// Mining with the detector: every window kept is one OpenCV's detector
// reported at some scale and the trainer's evaluator passes, and none of the
// detector's windows is rejected by the evaluator.
TEST(NegativeMiner, DetectorWindowsPassTheTrainersEvaluator) {
  RK_CascadeClassifier classifier;
  const RK_Cascade cascade = ReadBack(TrainTiny(1, 2, 2, EmptyCascade(kSide, kSide)), classifier);
  WorkerPool pool(2);
  MiningSettings settings;
  settings.per_picture = 200;  // more than the random draws find: the detector searches every picture
  settings.max_rounds = 1;
  WindowStore found(kSide, kSide);
  const std::vector<FacefreeScene> scenes = SyntheticScenes(6, 21);
  const MiningCounts counts = MineNegatives(scenes, cascade, settings, 1000000, 5, found, pool);
  EXPECT_EQ(counts.searched, scenes.size());
  EXPECT_GT(counts.detections, 0u);
  EXPECT_EQ(counts.disagreements, 0u);
  EXPECT_GT(counts.kept, counts.drawn_passed);
  EXPECT_LE(counts.kept, counts.drawn_passed + counts.detections);
  for (std::size_t i = 0; i < found.count(); ++i) {
    cv::Mat sum;
    cv::integral(found.window(i), sum, CV_32S);
    EXPECT_EQ(EvaluateCascade(cascade, sum, {0, 0}), 1);
  }
}

TEST(NegativeMiner, KeepsNoWindowOverAMask) {
  RK_CascadeClassifier classifier;
  const RK_Cascade cascade = ReadBack(TrainTiny(1, 2, 1, EmptyCascade(kSide, kSide)), classifier);
  WorkerPool pool(1);
  std::vector<FacefreeScene> scenes = SyntheticScenes(3, 31);
  for (FacefreeScene& s : scenes) s.masks = {cv::Rect2d(-1, -1, s.grey.cols + 2, s.grey.rows + 2)};
  WindowStore found(kSide, kSide);
  const MiningCounts counts = MineNegatives(scenes, cascade, MiningSettings(), 100, 5, found, pool);
  EXPECT_EQ(found.count(), 0u);
  EXPECT_GT(counts.drawn, 0u);
}

// Each scene a flat grey of its own index, mined with a cascade that passes
// everything: a window's value names its scene. A stage needs only a few
// scenes; stages of other seeds must visit other ones, from the whole list.
TEST(NegativeMiner, StagesMineScenesFromTheWholeList) {
  std::vector<FacefreeScene> scenes(200);
  for (std::size_t i = 0; i < scenes.size(); ++i) scenes[i].grey = cv::Mat(60, 60, CV_8UC1, cv::Scalar(static_cast<double>(i)));
  const RK_Cascade passes_all = EmptyCascade(kSide, kSide);
  MiningSettings settings;
  settings.per_picture = 5;
  WorkerPool pool(2);
  std::vector<std::set<int>> visited;
  for (const std::uint64_t seed : {1u, 2u}) {
    WindowStore found(kSide, kSide);
    MineNegatives(scenes, passes_all, settings, 50, seed, found, pool);
    ASSERT_EQ(found.count(), 50u);
    std::set<int> values;
    for (std::size_t i = 0; i < found.count(); ++i) values.insert(found.window(i).at<unsigned char>(0, 0));
    EXPECT_EQ(values.size(), 10u);
    EXPECT_GT(*values.rbegin(), 100);
    visited.push_back(values);
  }
  EXPECT_NE(visited[0], visited[1]);
  std::vector<std::size_t> order = MiningOrder(200, 1);
  std::sort(order.begin(), order.end());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

bool Masked(const cv::Point2d& p, const std::vector<cv::Rect2d>& masks) {
  for (const cv::Rect2d& m : masks) {
    if (m.contains(p)) return true;
  }
  return false;
}

// A photograph (a scene with an annotated head) gets a mask over every head
// the face detector finds away from the annotated one, in the picture and
// mirrored; a face-free picture keeps none, its detections are negatives.
TEST(DetectedFaceMasks, MaskTheHeadsAPhotographHoldsBesidesTheAnnotatedOne) {
  RK_CascadeClassifier classifier;
  const RK_Cascade cascade = ReadBack(TrainTiny(1, 2, 3, EmptyCascade(kSide, kSide)), classifier);
  const TempFolder folder;
  const std::string file = folder.file("detected_masks_cascade.xml");
  std::ofstream(file) << cascade.opencv_text();
  FaceMaskSettings settings;
  settings.cascades = {file};
  settings.neighbours = 0;
  settings.smallest = kSide;

  std::vector<FacefreeScene> scenes(2);
  scenes[0].grey = scenes[1].grey = HeadsOnNoise();
  const std::vector<cv::Rect> found = DetectorScan(classifier, scenes[0].grey);
  ASSERT_FALSE(found.empty());
  // The planted head of the first detection is the annotated one.
  const int first = (found[0].x + kSide / 2 - 10) / 22;
  const cv::Rect2d annotated(10 + 22 * first, 8 + 14 * first, kSide, kSide);
  scenes[0].heads = {annotated};
  WorkerPool pool(2);
  DetectedMaskCounts counts;
  std::string error;
  ASSERT_TRUE(AddDetectedFaceMasks(scenes, settings, counts, pool, error)) << error;
  std::remove(file.c_str());

  EXPECT_EQ(counts.photographs, 1u);
  EXPECT_EQ(counts.photographs_with_others, 1u);
  EXPECT_EQ(counts.detections, scenes[0].masks.size());
  EXPECT_TRUE(scenes[1].masks.empty());
  std::size_t away = 0, on_annotated = 0;
  for (const cv::Rect& r : found) {
    const cv::Point2d centre(r.x + r.width / 2.0, r.y + r.height / 2.0);
    if (annotated.contains(centre)) {
      ++on_annotated;
      continue;
    }
    EXPECT_TRUE(Masked(centre, scenes[0].masks)) << r;
    ++away;
  }
  EXPECT_GT(away, 0u);
  EXPECT_GT(on_annotated, 0u);
  EXPECT_GE(counts.annotated, on_annotated);

  EXPECT_FALSE(AddDetectedFaceMasks(scenes, settings, counts, pool, error));  // the file is gone
  EXPECT_NE(error.find(file), std::string::npos);
}

// Near an annotated head (side 100 at 200, 100) only its parts and the
// windows that hold it small are negatives; a mask keeps every window out.
TEST(FacefreeScenes, NegativesNearAHeadAreItsPartsOrHoldItSmall) {
  const std::vector<cv::Rect2d> heads = {cv::Rect2d(200, 100, 100, 100)};
  const std::vector<cv::Rect2d> masks = {cv::Rect2d(600, 100, 50, 50)};
  struct Case {
    cv::Rect2d window;
    bool negative;
  };
  const Case cases[] = {
      {{230, 130, 40, 40}, true},     // the eyes
      {{240, 140, 60, 60}, true},     // 0.6 of the head
      {{210, 110, 90, 90}, false},    // about the head's size
      {{190, 90, 120, 120}, false},   // a loose head box
      {{170, 70, 149, 149}, false},   // just under 1.5
      {{150, 50, 150, 150}, true},    // holds the head small
      {{390, 100, 100, 100}, true},   // the head's size, beside its grown box
      {{320, 100, 100, 100}, false},  // the head's size, inside its grown box
      {{620, 120, 10, 10}, false},    // inside a mask
      {{500, 0, 300, 300}, false},    // over a mask
  };
  for (const Case& c : cases) EXPECT_EQ(MayBeNegative(c.window, masks, heads), c.negative) << c.window;

  // Mapped into a half-size mirrored copy 400 wide.
  EXPECT_EQ(MapRect(heads[0], 0.5, 0.5, 400), cv::Rect2d(250, 50, 50, 50));
  EXPECT_EQ(MapRect(heads[0], 0.5, 0.5, 0), cv::Rect2d(100, 50, 50, 50));
}

// The head window puts the eyes at (0.35, 0.4) and (0.65, 0.4) of the box
// from its top-left (0.6 of its height above the bottom), mirrored too.
TEST(HeadWindows, EyesSitWhereThePipelineExpectsThem) {
  const cv::Point2d right(100, 80), left(130, 84);
  for (const bool mirrored : {false, true}) {
    const Affine2 map = HeadWindowToPicture(24, right, left, mirrored);
    const cv::Point2d a = map({0.35 * 24 - 0.5, 0.4 * 24 - 0.5}), b = map({0.65 * 24 - 0.5, 0.4 * 24 - 0.5});
    const cv::Point2d expect_a = mirrored ? left : right, expect_b = mirrored ? right : left;
    EXPECT_NEAR(a.x, expect_a.x, 1e-9);
    EXPECT_NEAR(a.y, expect_a.y, 1e-9);
    EXPECT_NEAR(b.x, expect_b.x, 1e-9);
    EXPECT_NEAR(b.y, expect_b.y, 1e-9);
  }
  const cv::Rect2d box = HeadBox({100, 80}, {130, 80});
  EXPECT_NEAR(box.width, 100, 1e-9);
  EXPECT_NEAR(box.x + 0.35 * box.width, 100, 1e-9);
  EXPECT_NEAR(box.y + 0.4 * box.height, 80, 1e-9);
}

}  // namespace
