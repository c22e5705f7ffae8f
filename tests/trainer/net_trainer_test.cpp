/*
 * Trains networks on windows drawn from seeded noise and checks the class rates, the final weights
 * and the answers to graded targets. SyntheticFaceWindows fills a WindowSet, and the Train helpers
 * load seeded initial weights, run the trainer on that set and hand back the trained weights. One
 * test leaves training out and drives a WindowSet through weighting, mirroring and filtering.
 */
#include <gtest/gtest.h>

#include <vector>

#include "detect/XWindowPrep.h"
#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"
#include "tools/trainer/NetTrainer.h"
#include "tools/trainer/SampleSet.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/WorkerPool.h"

namespace {

// 20 x 20 windows: faces-to-be with two dark blobs where the eyes sit and a
// darker mouth bar, against noise with blobs elsewhere.
WindowSet SyntheticFaceWindows(const XWindowPrep& prep, std::size_t count, std::uint64_t seed) {
  WindowSet set(WindowKind::kFace, prep);
  TrainRandom random(seed);
  unsigned char window[kFaceInputs];
  for (std::size_t i = 0; i < count; ++i) {
    // Even indices are positive, so 800 windows split into 400 of either class.
    const bool positive = i % 2 == 0;
    for (int k = 0; k < kFaceInputs; ++k) window[k] = static_cast<unsigned char>(110 + random.below(60));
    // rx and ry are reaches to either side of the centre: blob(5, 3, 1, 1) darkens columns 4 to 6
    // of rows 2 to 4. The bounds test clips blobs with random centres, which would otherwise write
    // outside the window.
    auto blob = [&](int cx, int cy, int rx, int ry) {
      for (int r = cy - ry; r <= cy + ry; ++r)
        for (int c = cx - rx; c <= cx + rx; ++c)
          if (r >= 0 && r < 20 && c >= 0 && c < 20) window[r * 20 + c] = static_cast<unsigned char>(random.below(50));
    };
    if (positive) {
      blob(5, 3, 1, 1);
      blob(14, 3, 1, 1);
      blob(10, 14, 3, 0);
    } else {
      // Noise windows get up to 9 + 15 = 24 dark pixels against the 25 of a positive, so position
      // tells the classes apart far better than darkness.
      blob(static_cast<int>(random.below(20)), static_cast<int>(random.below(20)), 1, 1);
      blob(static_cast<int>(random.below(20)), static_cast<int>(random.below(20)), 2, 1);
    }
    set.add(window, positive);
  }
  return set;
}

// Trains network `key` from its seeded initial weights on `set`; the
// trained network's answers to the set go to `outputs` when given.
std::vector<float> Train(const char* key, const WindowSet& set, int threads, const TrainSchedule& schedule,
                         SetScore* score = nullptr, std::vector<float>* outputs = nullptr) {
  NetTopology t;
  BuildNetTopology(key, t);
  TrainNet net(t);
  // The schedule's seed picks the starting weights as well as going to the trainer.
  net.set_weights(InitialWeights(t, schedule.seed));
  WorkerPool pool(threads);
  NetTrainer trainer(net, pool);
  // Training changes net in place, so the score, the outputs and the returned weights below must
  // be read after it.
  trainer.train(set, nullptr, schedule, "test");
  if (score) *score = trainer.score(set);
  if (outputs) *outputs = trainer.outputs(set);
  return net.weights();
}

std::vector<float> Train(const WindowSet& set, int threads, std::uint64_t seed, SetScore* score = nullptr) {
  return Train("face17c", set, threads, TrainSchedule{8, 32, 3e-3, 3e-4, 0, seed}, score);
}

TEST(NetTrainer, LearnsAndGivesTheSameWeightsForASeedWhateverTheThreads) {
  const XWindowPrep prep;
  const WindowSet set = SyntheticFaceWindows(prep, 800, 3);
  SetScore score;
  const std::vector<float> one_thread = Train(set, 1, 7, &score);
  EXPECT_GT(score.positive_rate(), 0.9);
  EXPECT_GT(score.negative_rate(), 0.9);
  // Vector equality compares the floats exactly, so even a rounding difference from adding in
  // another order would fail here.
  EXPECT_EQ(Train(set, 3, 7), one_thread);
  EXPECT_EQ(Train(set, 1, 7), one_thread);
  // A second seed must change the result; otherwise the equalities above would also hold for a
  // trainer that ignores its seed.
  const std::vector<float> other_seed = Train(set, 1, 8);
  EXPECT_NE(other_seed, one_thread);
}

TEST(WindowSet, BalancesClassWeightsAndPreparesThroughTheFinder) {
  const XWindowPrep prep;
  WindowSet set(WindowKind::kEye, prep);
  unsigned char window[kEyeInputs];
  // The ramp runs from 0 to 240 in every 25 pixels, which makes a mirrored row easy to tell from a
  // plain one.
  for (int k = 0; k < kEyeInputs; ++k) window[k] = static_cast<unsigned char>(k % 25 * 10);  // brighter to the right
  set.add(window, true, false);
  set.add(window, false, true);
  set.add(window, false, false);
  // With one positive and two negatives, the factor of 2 gives each negative 2 * 3 / (2 * 2) =
  // 1.5.
  set.balance(2.0f);
  EXPECT_FLOAT_EQ(set.weight(0) * 1, 1.5f);          // 3 / (2 * 1)
  EXPECT_FLOAT_EQ(set.weight(1) * 2, 2.0f * 1.5f);   // twice the positives' total
  float plain[kEyeInputs], mirrored[kEyeInputs], expected[kEyeInputs];
  set.inputs(0, plain);
  set.inputs(1, mirrored);
  prep.eye_inputs(window, true, expected);
  for (int k = 0; k < kEyeInputs; ++k) ASSERT_EQ(mirrored[k], expected[k]);
  EXPECT_LT(plain[0], plain[24]);      // columns in picture order
  EXPECT_GT(mirrored[0], mirrored[24]);  // rows read backwards

  std::vector<bool> keep = {false, true, true};
  // Dropping the only positive moves the mirrored sample from index 1 to 0.
  set.filter(keep);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.positives(), 0u);
  EXPECT_TRUE(set.mirrored(0));

  // Graded targets keep their value and are classed by their sign.
  set.add_graded(window, 0.4f);
  set.add_graded(window, -0.2f);
  // Removes the unmirrored negative at index 1, so the graded samples move from 2 and 3 to 1 and
  // 2.
  set.filter({true, false, true, true});
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set.positives(), 1u);
  EXPECT_FLOAT_EQ(set.target(1), 0.4f);
  EXPECT_FLOAT_EQ(set.target(2), -0.2f);
  set.balance();
  EXPECT_FLOAT_EQ(set.weight(1), 1.5f);   // 3 / (2 * 1)
  EXPECT_FLOAT_EQ(set.weight(2), 0.75f);  // 3 / (2 * 2)
}

// Two kinds of eye windows with graded targets: the trained network answers
// each with about its target, not with its sign.
TEST(NetTrainer, LearnsGradedTargets) {
  const XWindowPrep prep;
  WindowSet set(WindowKind::kEye, prep);
  TrainRandom random(5);
  unsigned char window[kEyeInputs];
  for (int i = 0; i < 400; ++i) {
    const bool dark_left = i % 2 == 0;
    for (int k = 0; k < kEyeInputs; ++k) {
      const bool left = k % kEyeWindowWidth < kEyeWindowWidth / 2;
      // The comparison darkens the left half when dark_left is true and the right half when it is
      // false.
      window[k] = static_cast<unsigned char>((left == dark_left ? 40 : 180) + random.below(20));
    }
    set.add_graded(window, dark_left ? 0.5f : -0.3f);
  }
  std::vector<float> out;
  Train("eye", set, 1, TrainSchedule{30, 16, 3e-3, 1e-3, 0, 2}, nullptr, &out);
  // An answer of plain 1 or -1 would miss by 0.5 or 0.7, well outside the tolerance of 0.1.
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], i % 2 == 0 ? 0.5f : -0.3f, 0.1) << i;
}

}  // namespace
