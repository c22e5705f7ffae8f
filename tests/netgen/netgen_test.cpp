#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "detect/NeuralNet.h"
#include "detect/networks/compiled_networks.h"
#include "tools/netgen/net_source_writer.h"
#include "tools/netgen/net_topology.h"
#include "tools/netgen/net_weights.h"

namespace {

NetTopology Topology(const std::string& key) {
  NetTopology t;
  EXPECT_TRUE(BuildNetTopology(key, t)) << key;
  return t;
}

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The text between "name[...] = {" and the closing "};" of a generated array.
std::string ArrayBody(const std::string& source, const std::string& name) {
  const std::size_t open = source.find('{', source.find(name + "["));
  const std::size_t close = source.find("};", open);
  return source.substr(open + 1, close - open - 1);
}

std::vector<std::string> Items(const std::string& body) {
  std::vector<std::string> items;
  std::string item;
  for (char c : body) {
    if (c == ',') {
      items.push_back(item);
      item.clear();
    } else if (c != ' ' && c != '\n') {
      item += c;
    }
  }
  return items;
}

// The committed sources must be what the generator makes of the table: the
// texts line for line (the weights change with training).
TEST(Netgen, CompiledTextsAreTheGeneratedTexts) {
  for (const std::string& key : NetworkKeys()) {
    SCOPED_TRACE(key);
    const CompiledNetwork* compiled = FindCompiledNetwork(key.c_str());
    ASSERT_NE(compiled, nullptr);
    EXPECT_STREQ(compiled->key, key.c_str());
    EXPECT_EQ(compiled->text(), NetworkTextLines(Topology(key)));
  }
  NetTopology unknown;
  EXPECT_FALSE(BuildNetTopology("face19c", unknown));
}

TEST(Netgen, FloatLiteralsReadBackToTheSameBits) {
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -3.0f,
                          0.1f,
                          -0.015572535f,
                          1e-5f,
                          123456792.0f,
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(),
                          std::nextafter(1.0f, 2.0f)};
  for (float v : values) {
    const std::string literal = FloatLiteral(v);
    SCOPED_TRACE(literal);
    ASSERT_EQ(literal.back(), 'f');
    EXPECT_NE(literal.find_first_of(".e"), std::string::npos);  // a float literal, not an integer
    EXPECT_EQ(Bits(std::strtof(literal.c_str(), nullptr)), Bits(v));
  }
  EXPECT_EQ(FloatLiteral(0.5f), "0.5f");
  EXPECT_EQ(FloatLiteral(2.0f), "2.0f");
}

TEST(Netgen, SourceHoldsTheTextAndWeightsExactly) {
  const NetTopology t = Topology("eye");
  std::vector<float> weights = InitialWeights(t, 77);
  weights[0] = std::numeric_limits<float>::denorm_min();
  weights[1] = -0.0f;
  weights.back() = 3.0f;
  const std::string source = NetworkSource(t, weights, "a note\nover two lines");
  EXPECT_NE(source.find("// Weights: a note over two lines\n"), std::string::npos);
  EXPECT_NE(source.find("std::vector<std::string> eye_network_text()"), std::string::npos);
  EXPECT_NE(source.find("std::vector<float> eye_network_weights()"), std::string::npos);

  const std::vector<std::string> literals = Items(ArrayBody(source, "kWeights"));
  ASSERT_EQ(literals.size(), weights.size());
  for (std::size_t k = 0; k < weights.size(); ++k) {
    ASSERT_EQ(Bits(std::strtof(literals[k].c_str(), nullptr)), Bits(weights[k])) << "weight " << k;
  }
  const std::vector<std::string> lines = NetworkTextLines(t);
  const std::vector<std::string> quoted = Items(ArrayBody(source, "kText"));
  ASSERT_EQ(quoted.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string unspaced = lines[i];
    unspaced.erase(std::remove(unspaced.begin(), unspaced.end(), ' '), unspaced.end());
    ASSERT_EQ(quoted[i], "\"" + unspaced + "\"") << "line " << i;
  }
}

TEST(Netgen, InitialWeightsAreSeededAndBoundedByFanIn) {
  const NetTopology t = Topology("face17c");
  const std::vector<float> a = InitialWeights(t, 1);
  EXPECT_EQ(a, InitialWeights(t, 1));
  const std::vector<float> b = InitialWeights(t, 2);
  ASSERT_EQ(a.size(), t.connections.size());
  std::size_t same = 0;
  for (std::size_t k = 0; k < a.size(); ++k) same += a[k] == b[k];
  EXPECT_LT(same, a.size() / 100);

  std::vector<int> fan_in(t.units.size(), 0);
  for (const auto& c : t.connections) ++fan_in[static_cast<std::size_t>(c.second)];
  double mean = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const double limit = 1.0 / std::sqrt(fan_in[static_cast<std::size_t>(t.connections[k].second)]);
    ASSERT_LE(std::fabs(a[k]), limit + 1e-7) << "weight " << k;
    mean += a[k] / limit;
  }
  EXPECT_LT(std::fabs(mean / static_cast<double>(a.size())), 0.05);
}

// A network built from the generated text and a weight vector evaluates to
// the same output as a direct computation over the topology.
TEST(Netgen, GeneratedNetworkEvaluatesLikeItsTopology) {
  const NetTopology t = Topology("eye");
  const std::vector<float> weights = InitialWeights(t, 3);
  const std::unique_ptr<NeuralNet> net = NeuralNet::from_text(NetworkTextLines(t));
  ASSERT_NE(net, nullptr);
  ASSERT_TRUE(net->set_weights(weights.data(), weights.size()));
  std::vector<float> activation(t.units.size(), 0.0f);
  activation[0] = 1.0f;
  for (std::int32_t i = 1; i < t.n_inputs; ++i) activation[static_cast<std::size_t>(i)] = ((i * 37) % 200) / 100.0f - 1.0f;
  net->set_inputs(activation.data() + 1);
  std::vector<std::vector<std::size_t>> incoming(t.units.size());
  for (std::size_t k = 0; k < t.connections.size(); ++k) incoming[static_cast<std::size_t>(t.connections[k].second)].push_back(k);
  for (std::size_t u = static_cast<std::size_t>(t.n_inputs); u < t.units.size(); ++u) {
    float sum = 0.0f;
    for (std::size_t k : incoming[u]) sum += weights[k] * activation[static_cast<std::size_t>(t.connections[k].first)];
    activation[u] = static_cast<float>(std::tanh(static_cast<double>(sum)));
  }
  const float expected = activation.back();
  EXPECT_EQ(FastForwardPass(*net), expected);
}

class WeightFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& contents) {
    const std::string path = std::string(OSPREL_BINARY_DIR) + "/netgen_test_weights.txt";
    std::ofstream(path) << contents;
    return path;
  }
};

TEST_F(WeightFile, ReadsExactlyTheConnectionCount) {
  std::vector<float> weights;
  std::string error;
  ASSERT_TRUE(ReadWeightFile(Write("0.5 -1e-3\n2\t0x1p-3\n"), 4, weights, error)) << error;
  EXPECT_EQ(weights, (std::vector<float>{0.5f, -1e-3f, 2.0f, 0.125f}));

  struct Bad {
    const char* contents;
    const char* message;
  };
  const Bad bad[] = {{"0.5 -1e-3 2", "3 values, the network has 4 connections"},
                     {"0.5 -1e-3 2 4 5", "5 values, the network has 4 connections"},
                     {"0.5 x 2 4", "\"x\" is not a finite number (value 1)"},
                     {"0.5 1.5.2 2 4", "\"1.5.2\" is not a finite number"},
                     {"0.5 inf 2 4", "\"inf\" is not a finite number"},
                     {"0.5 1e60 2 4", "\"1e60\" is not a finite number"},
                     {"nan 0 0 0", "\"nan\" is not a finite number"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.contents);
    EXPECT_FALSE(ReadWeightFile(Write(b.contents), 4, weights, error));
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
  EXPECT_FALSE(ReadWeightFile(std::string(OSPREL_BINARY_DIR) + "/no/such/file", 4, weights, error));
  EXPECT_NE(error.find("cannot open weight file"), std::string::npos);
}

TEST(Netgen, WriterRefusesWeightsThatDoNotFit) {
  const NetTopology t = Topology("eye");
  std::string error;
  std::vector<float> weights(t.connections.size() - 1, 0.0f);
  EXPECT_FALSE(WriteNetworkSource(t, weights, "", OSPREL_BINARY_DIR, error));
  EXPECT_EQ(error, "network \"eye\": 2477 weights for 2478 connections");
  weights.push_back(std::numeric_limits<float>::infinity());
  EXPECT_FALSE(WriteNetworkSource(t, weights, "", OSPREL_BINARY_DIR, error));
  EXPECT_EQ(error, "network \"eye\": a weight is not finite");
  weights.back() = 0.0f;
  EXPECT_FALSE(WriteNetworkSource(t, weights, "", std::string(OSPREL_BINARY_DIR) + "/no/such/dir", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
