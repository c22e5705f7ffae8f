#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detect/NeuralNet.h"

namespace {

// Bias unit 0, inputs 1..3, one output unit 4 whose links come in the line
// order 1, 0 (bias), 2, 3.
const std::vector<std::string> kOneUnitText = {
    "5 units", "4 inputs", "0 0 0 0", "1 1 0 0", "2 1 0 1", "3 1 0 2", "0 hiddens", "1 outputs", "4 2 0 0",
    "4 conns", "1 4 -1",   "0 4 -1",  "2 4 -1",  "3 4 -1",
};

std::unique_ptr<NeuralNet> Built(const std::vector<std::string>& text, const std::vector<float>& weights) {
  std::unique_ptr<NeuralNet> net = NeuralNet::from_text(text);
  if (net && !net->set_weights(weights.data(), weights.size())) return nullptr;
  return net;
}

struct TypeCase {
  std::int32_t type;
  const char* name;
  float expected;
};

// Inputs 0.5, -0.25, 0.75 and weights 0.5 (input 1), 0.25 (bias), -2, 1.5:
// every value below is exact in single precision, worked out by hand.
TEST(FastForwardPass, EveryUnitTypeOnOneUnit) {
  const float weighted = 0.25f + 0.25f + 0.5f + 1.125f;  // 2.125
  const TypeCase cases[] = {
      {kTanhUnit, "tanh", static_cast<float>(std::tanh(2.125))},
      {kLinearUnit, "linear", weighted},
      // 1 - 2 * (0.5 / 2) * (1.25 / 2) * (0.25 / 2)
      {kOrUnit, "or", 0.9609375f},
      // p = 0.75, 0.375, 0.875: 1 - 2 * (23/32) * (43/64) * (11/32)
      {kTwoOfThreeUnit, "two of three", 21889.0f / 32768.0f},
      {kProductUnit, "product", -0.09375f},
      {kSumUnit, "sum", 1.0f},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<NeuralNet> net = Built(kOneUnitText, {0.5f, 0.25f, -2.0f, 1.5f});
    ASSERT_NE(net, nullptr);
    net->units()[4].type = c.type;
    const float inputs[] = {0.5f, -0.25f, 0.75f};
    net->set_inputs(inputs);
    EXPECT_EQ(FastForwardPass(*net), c.expected);
    EXPECT_EQ(net->units()[4].activation, c.expected);
    EXPECT_EQ(net->units()[0].activation, 1.0f);
  }
}

// Units fed only by the bias unit: the unweighted types see no inputs at all.
TEST(FastForwardPass, UnitsFedOnlyByTheBias) {
  const std::vector<std::string> text = {"2 units", "1 inputs", "0 0 0 0", "0 hiddens",
                                         "1 outputs", "1 2 0 0", "1 conns", "0 1 -1"};
  const TypeCase cases[] = {
      {kTanhUnit, "tanh", static_cast<float>(std::tanh(0.75))},
      {kLinearUnit, "linear", 0.75f},
      {kOrUnit, "or", -1.0f},
      {kTwoOfThreeUnit, "two of three", -1.0f},
      {kProductUnit, "product", 1.0f},
      {kSumUnit, "sum", 0.0f},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<NeuralNet> net = Built(text, {0.75f});
    ASSERT_NE(net, nullptr);
    net->units()[1].type = c.type;
    EXPECT_EQ(FastForwardPass(*net), c.expected);
  }
}

// With only two votes the missing third counts as p = 0: two sure votes
// still carry the unit.
TEST(FastForwardPass, TwoOfThreeWithTwoVotes) {
  const std::vector<std::string> text = {"4 units", "3 inputs", "0 0 0 0", "1 1 0 0", "2 1 0 1", "0 hiddens",
                                         "1 outputs", "3 2 0 0", "3 conns", "0 3 -1", "1 3 -1", "2 3 -1"};
  const std::unique_ptr<NeuralNet> net = Built(text, {0.0f, 0.0f, 0.0f});
  ASSERT_NE(net, nullptr);
  net->units()[3].type = kTwoOfThreeUnit;
  const float sure[] = {1.0f, 1.0f};
  net->set_inputs(sure);
  EXPECT_EQ(FastForwardPass(*net), 1.0f);
  const float split[] = {1.0f, -1.0f};
  net->set_inputs(split);
  EXPECT_EQ(FastForwardPass(*net), -1.0f);
}

// The weighted sum runs in single precision over the links in connection-line
// order: 1 + 1e8 - 1e8 is 0 in floats (the 1 is lost), while the order of the
// source units (1e8 - 1e8 + 1) or a double sum would give 1.
TEST(FastForwardPass, SumsInSinglePrecisionInLineOrder) {
  const std::vector<std::string> text = {"5 units", "4 inputs", "0 0 0 0", "1 1 0 0", "2 1 0 1", "3 1 0 2",
                                         "0 hiddens", "1 outputs", "4 2 0 0", "4 conns", "3 4 -1", "1 4 -1",
                                         "2 4 -1", "0 4 -1"};
  const std::unique_ptr<NeuralNet> net = Built(text, {1.0f, 1e8f, -1e8f, 0.25f});
  ASSERT_NE(net, nullptr);
  const float ones[] = {1.0f, 1.0f, 1.0f};
  net->set_inputs(ones);
  EXPECT_EQ(FastForwardPass(*net), static_cast<float>(std::tanh(0.25)));
  net->units()[4].type = kLinearUnit;
  EXPECT_EQ(FastForwardPass(*net), 0.25f);
}

// tanh is taken in double precision and rounded once; on this sum the
// single-precision tanhf of common maths libraries rounds differently.
TEST(FastForwardPass, TanhInDoublePrecision) {
  const float sum = 0.0100000193f;
  const std::vector<std::string> text = {"2 units", "1 inputs", "0 0 0 0", "0 hiddens",
                                         "1 outputs", "1 2 0 0", "1 conns", "0 1 -1"};
  const std::unique_ptr<NeuralNet> net = Built(text, {sum});
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(FastForwardPass(*net), static_cast<float>(std::tanh(static_cast<double>(sum))));
}

// Two layers: hidden units 3 and 4 feed the output 5; the pass evaluates in
// number order and returns the first of two output units.
TEST(FastForwardPass, LayersInNumberOrderAndTheFirstOutputReturned) {
  const std::vector<std::string> text = {
      "7 units", "3 inputs", "0 0 0 0", "1 1 0 0", "2 1 0 1", "2 hiddens", "3 2 0 0", "4 2 0 1",
      "2 outputs", "5 3 0 0", "6 3 0 1", "8 conns", "1 3 -1", "0 3 -1", "2 4 -1", "0 4 -1",
      "3 5 -1", "4 5 -1", "0 5 -1", "0 6 -1"};
  const std::unique_ptr<NeuralNet> net = Built(text, {2.0f, -0.5f, -1.0f, 0.25f, 1.5f, -0.75f, 0.125f, 3.0f});
  ASSERT_NE(net, nullptr);
  const float inputs[] = {0.5f, 0.25f};
  net->set_inputs(inputs);
  const float h3 = static_cast<float>(std::tanh(0.5));    // 2 * 0.5 - 0.5
  const float h4 = static_cast<float>(std::tanh(0.0));    // -1 * 0.25 + 0.25
  float sum = 1.5f * h3;
  sum += -0.75f * h4;
  sum += 0.125f;
  const float out = static_cast<float>(std::tanh(static_cast<double>(sum)));
  EXPECT_EQ(FastForwardPass(*net), out);
  EXPECT_EQ(net->units()[3].activation, h3);
  EXPECT_EQ(net->units()[4].activation, h4);
  EXPECT_EQ(net->units()[6].activation, static_cast<float>(std::tanh(3.0)));
}

// Units are evaluated in number order even where several are summed
// together: unit 3 reads unit 2's new activation and unit 5's from before the
// pass (1.0 at creation, then the last pass's); units 4 and 6 read neither.
TEST(FastForwardPass, UnitsReadEarlierUnitsNewAndLaterUnitsOld) {
  const std::vector<std::string> text = {
      "7 units", "2 inputs", "0 0 0 0", "1 1 0 0", "3 hiddens", "2 2 0 0", "3 2 0 1", "4 2 0 2",
      "2 outputs", "5 3 0 0", "6 3 0 1", "7 conns", "1 2 -1", "5 3 -1", "2 4 -1", "1 5 -1", "0 6 -1",
      "2 3 -1", "0 4 -1"};
  const std::unique_ptr<NeuralNet> net = Built(text, {0.5f, 0.25f, 2.0f, -1.0f, 0.75f, 1.0f, 0.125f});
  ASSERT_NE(net, nullptr);
  for (std::int32_t u = 2; u < 7; ++u) net->units()[u].type = kLinearUnit;
  const float input = 0.5f;
  net->set_inputs(&input);
  float unit5_before = 1.0f;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const float u2 = 0.5f * 0.5f;
    const float u3 = 0.25f * unit5_before + 1.0f * u2;
    const float u4 = 2.0f * u2 + 0.125f;
    const float u5 = -1.0f * 0.5f;
    EXPECT_EQ(FastForwardPass(*net), u5);
    EXPECT_EQ(net->units()[2].activation, u2);
    EXPECT_EQ(net->units()[3].activation, u3);
    EXPECT_EQ(net->units()[4].activation, u4);
    EXPECT_EQ(net->units()[6].activation, 0.75f);
    unit5_before = u5;
  }
}

// The compiled-in networks against a plain evaluation, one unit at a time in
// number order, on random inputs: every activation bit for bit.
TEST(FastForwardPass, CompiledNetworksEqualUnitByUnitEvaluation) {
  std::uint32_t state = 12345;
  for (const char* name : {"umec", "face17c", "face18c", "eye"}) {
    SCOPED_TRACE(name);
    const std::unique_ptr<NeuralNet> net = LoadNetwork(name);
    ASSERT_NE(net, nullptr);
    ASSERT_TRUE(LoadWeights(*net, name));
    std::vector<float> inputs(static_cast<std::size_t>(net->input_count() - 1));
    for (int trial = 0; trial < 20; ++trial) {
      for (float& v : inputs) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
      }
      net->set_inputs(inputs.data());
      std::vector<float> expected(static_cast<std::size_t>(net->unit_count()));
      for (std::int32_t u = 0; u < net->unit_count(); ++u) expected[u] = net->units()[u].activation;
      for (std::int32_t u = net->first_evaluated(); u < net->unit_count(); ++u) {
        const NetUnit& unit = net->units()[u];
        float sum = 0.0f;
        for (std::int32_t k = 0; k < unit.n_links; ++k) {
          sum += unit.links[k].weight * expected[unit.links[k].source - net->units()];
        }
        expected[u] = static_cast<float>(std::tanh(static_cast<double>(sum)));
      }
      EXPECT_EQ(FastForwardPass(*net), expected[net->first_output()]);
      for (std::int32_t u = 0; u < net->unit_count(); ++u) ASSERT_EQ(net->units()[u].activation, expected[u]) << u;
    }
  }
}

TEST(FastForwardPassDeathTest, UnknownUnitTypeEndsTheProcess) {
  const std::unique_ptr<NeuralNet> net = Built(kOneUnitText, {0.5f, 0.25f, -2.0f, 1.5f});
  ASSERT_NE(net, nullptr);
  net->units()[4].type = 3;
  EXPECT_EXIT(FastForwardPass(*net), ::testing::ExitedWithCode(1), "^Unknown unit type 3 \\(FastForwardPass\\)\n$");
}

}  // namespace
