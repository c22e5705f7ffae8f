#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "detect/NeuralNet.h"
#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/TrainRandom.h"

namespace {

// A small sparse network over a 3 x 4 window: two hidden units on
// overlapping fields, a second-layer unit fed by both and by one pixel, and
// the output fed by all three hidden units; connections listed out of
// destination order, so the link layout differs from the line order.
NetTopology SmallTopology() {
  NetTopology t;
  t.key = "small";
  t.window_rows = 3;
  t.window_cols = 4;
  t.units.push_back({0, 0, 0});
  for (std::int32_t r = 0; r < 3; ++r)
    for (std::int32_t c = 0; c < 4; ++c) t.units.push_back({1, r, c});
  t.n_inputs = 13;
  t.units.push_back({2, 0, 0});  // 13
  t.units.push_back({2, 0, 1});  // 14
  t.units.push_back({3, 0, 0});  // 15
  t.n_hiddens = 3;
  t.units.push_back({4, 0, 0});  // 16, the output
  t.n_outputs = 1;
  const std::int32_t lines[][2] = {{1, 13}, {2, 13}, {5, 13}, {6, 13}, {0, 13}, {13, 16}, {2, 14}, {3, 14},
                                   {4, 14}, {7, 14}, {11, 14}, {0, 14}, {13, 15}, {14, 15}, {12, 15}, {0, 15},
                                   {14, 16}, {15, 16}, {0, 16}};
  for (const auto& l : lines) t.connections.emplace_back(l[0], l[1]);
  return t;
}

std::vector<float> RandomValues(std::size_t n, double spread, std::uint64_t seed) {
  TrainRandom random(seed);
  std::vector<float> v(n);
  for (float& x : v) x = static_cast<float>(random.uniform(-spread, spread));
  return v;
}

// The trainer's loss: cross-entropy of p = (1 + output) / 2 against the
// target's class, whose derivative by the output's sum is output - target.
double Loss(const TrainNet& net, const std::vector<float>& inputs, float target) {
  TrainPass pass = net.make_pass();
  const double p = (1.0 + net.forward(inputs.data(), pass)) / 2.0;
  const double t = (1.0 + target) / 2.0;
  return -(t * std::log(p) + (1 - t) * std::log(1 - p));
}

TEST(TrainNet, GradientMatchesFiniteDifferences) {
  const NetTopology t = SmallTopology();
  TrainNet net(t);
  ASSERT_TRUE(net.set_weights(RandomValues(t.connections.size(), 0.8, 11)));
  const std::vector<float> inputs = RandomValues(12, 1.0, 12);
  for (float target : {1.0f, -1.0f}) {
    SCOPED_TRACE(target);
    TrainPass pass = net.make_pass();
    const float output = net.forward(inputs.data(), pass);
    std::vector<float> gradient(net.weight_count(), 0.0f);
    net.backward(output - target, pass, gradient.data());
    for (std::size_t k = 0; k < net.weight_count(); ++k) {
      TrainNet shifted(t);
      std::vector<float> w = net.weights();
      const float h = 1e-2f;
      w[k] += h;
      shifted.set_weights(w);
      const double up = Loss(shifted, inputs, target);
      w[k] -= 2 * h;
      shifted.set_weights(w);
      const double down = Loss(shifted, inputs, target);
      const double numeric = (up - down) / (2 * h);
      EXPECT_NEAR(gradient[k], numeric, 2e-3 + 1e-2 * std::fabs(numeric)) << "weight " << k << " (line "
                                                                          << t.connections[k].first << " -> "
                                                                          << t.connections[k].second << ")";
    }
  }
}

// The gradient of a compiled-in topology, checked on a sample of weights of
// every layer: field units, the second hidden layer of "umec", the output.
TEST(TrainNet, GradientOfTheCandidateNetworkMatchesFiniteDifferences) {
  NetTopology t;
  ASSERT_TRUE(BuildNetTopology("umec", t));
  TrainNet net(t);
  ASSERT_TRUE(net.set_weights(InitialWeights(t, 5)));
  const std::vector<float> inputs = RandomValues(900, 1.0, 6);
  TrainPass pass = net.make_pass();
  const float output = net.forward(inputs.data(), pass);
  std::vector<float> gradient(net.weight_count(), 0.0f);
  net.backward(output - 1.0f, pass, gradient.data());
  for (std::size_t k = 0; k < net.weight_count(); k += 97) {
    std::vector<float> w = net.weights();
    const float h = 2e-2f;
    TrainNet shifted(t);
    w[k] += h;
    shifted.set_weights(w);
    const double up = Loss(shifted, inputs, 1.0f);
    w[k] -= 2 * h;
    shifted.set_weights(w);
    const double numeric = (up - Loss(shifted, inputs, 1.0f)) / (2 * h);
    EXPECT_NEAR(gradient[k], numeric, 2e-3 + 2e-2 * std::fabs(numeric)) << "weight " << k;
  }
}

// Training and detection must see the same network: the trainer's forward
// pass gives FastForwardPass's output to the bit on every compiled-in
// topology, for any weights.
TEST(TrainNet, ForwardIsFastForwardPassBitForBit) {
  for (const std::string& key : NetworkKeys()) {
    SCOPED_TRACE(key);
    NetTopology t;
    ASSERT_TRUE(BuildNetTopology(key, t));
    TrainNet train_net(t);
    const std::unique_ptr<NeuralNet> net = NeuralNet::from_text(NetworkTextLines(t));
    ASSERT_NE(net, nullptr);
    TrainPass pass = train_net.make_pass();
    for (std::uint64_t trial = 0; trial < 20; ++trial) {
      const std::vector<float> weights = RandomValues(t.connections.size(), 0.6, 100 + trial);
      ASSERT_TRUE(train_net.set_weights(weights));
      ASSERT_TRUE(net->set_weights(weights.data(), weights.size()));
      const std::vector<float> inputs = RandomValues(static_cast<std::size_t>(train_net.input_count()), 1.0, trial);
      net->set_inputs(inputs.data());
      const float expected = FastForwardPass(*net);
      ASSERT_EQ(train_net.forward(inputs.data(), pass), expected) << "trial " << trial;
      for (std::int32_t u = 0; u < net->unit_count(); ++u) {
        ASSERT_EQ(pass.activation[static_cast<std::size_t>(u)], net->units()[u].activation) << "unit " << u;
      }
    }
  }
}

}  // namespace
