#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/VerifierCalibration.h"

namespace {

// The verifiers' outputs on random windows, before and after lowering their
// biases: each output's weighted sum must drop by exactly the shift, and
// nothing else may change (the other networks keep their weights).
TEST(VerifierCalibration, ShiftLowersOnlyTheVerifiersOutputSums) {
  NetworkWeights weights;
  std::map<std::string, NetTopology> topologies;
  for (const std::string& key : NetworkKeys()) {
    ASSERT_TRUE(BuildNetTopology(key, topologies[key]));
    weights[key] = InitialWeights(topologies[key], 7);
  }
  NetworkWeights shifted = weights;
  const double shift = 0.375;
  ShiftVerifierBiases(shifted, shift);
  EXPECT_EQ(shifted.at("umec"), weights.at("umec"));
  EXPECT_EQ(shifted.at("eye"), weights.at("eye"));

  TrainRandom random(11);
  for (const char* key : {"face17c", "face18c"}) {
    TrainNet before(topologies.at(key)), after(topologies.at(key));
    ASSERT_TRUE(before.set_weights(weights.at(key)));
    ASSERT_TRUE(after.set_weights(shifted.at(key)));
    TrainPass pass_before = before.make_pass(), pass_after = after.make_pass();
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<float> inputs(static_cast<std::size_t>(before.input_count()));
      for (float& x : inputs) x = static_cast<float>(random.uniform(-1, 1));
      const double sum_before = std::atanh(before.forward(inputs.data(), pass_before));
      const double sum_after = std::atanh(after.forward(inputs.data(), pass_after));
      EXPECT_NEAR(sum_before - sum_after, shift, 1e-4) << key << " trial " << trial;
    }
  }
}

// The step chosen: the smallest shift that rejects the most face-free crops
// while the faces still pass, never a step after the acceptance first fails.
TEST(VerifierCalibration, ChoosesTheSmallestShiftWithTheBestRejection) {
  struct Case {
    const char* what;
    std::vector<CalibrationStep> steps;
    double shift;
  };
  const std::vector<Case> cases = {
      {"rejection rises to the last accepted step", {{0, 0.99, 0.90}, {0.05, 0.98, 0.95}, {0.1, 0.97, 0.97}}, 0.1},
      {"rejection stops rising", {{0, 0.99, 0.90}, {0.05, 0.98, 0.97}, {0.1, 0.97, 0.97}}, 0.05},
      {"a better step after the acceptance fails", {{0, 0.99, 0.90}, {0.05, 0.96, 0.99}, {0.1, 0.98, 1.0}}, 0},
      {"even no shift accepts too few", {{0, 0.90, 0.99}}, 0},
      {"nothing measured", {}, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ChooseShift(c.steps, 0.97), c.shift) << c.what;
}

}  // namespace
