/*
 * Supplies one weight per connection, either drawn from a seeded generator or parsed from a text
 * file. Both ways keep connection order, so weights[i] belongs to connections[i].
 */
#include "tools/netgen/net_weights.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

namespace {

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

}  // namespace

std::vector<float> InitialWeights(const NetTopology& topology, std::uint64_t seed) {
  std::vector<std::int32_t> fan_in(topology.units.size(), 0);
  for (const auto& c : topology.connections) ++fan_in[static_cast<std::size_t>(c.second)];
  // Mixing in the key gives networks built with the same seed different streams.
  std::uint64_t state = seed ^ fnv1a(topology.key);
  std::vector<float> weights;
  weights.reserve(topology.connections.size());
  for (const auto& c : topology.connections) {
    // The top 53 bits fit a double exactly, so the result never rounds up to 1.
    const double unit = static_cast<double>(SplitMix64(state) >> 11) * 0x1.0p-53;  // [0, 1)
    // The fan-in includes the bias: a 5 x 5 field has 26 sources and a limit near 0.196. It is at
    // least 1 here, because this connection was counted.
    const double limit = 1.0 / std::sqrt(static_cast<double>(fan_in[static_cast<std::size_t>(c.second)]));
    weights.push_back(static_cast<float>((2.0 * unit - 1.0) * limit));
  }
  return weights;
}

bool ReadWeightFile(const std::string& path, std::size_t count, std::vector<float>& weights, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot open weight file " + path;
    return false;
  }
  weights.clear();
  std::string word;
  while (file >> word) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    // Rejects words read only in part, such as "1.5x", and numbers too large for a float, which
    // strtof returns as infinity.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) {
      error = path + ": \"" + word + "\" is not a finite number (value " + std::to_string(weights.size()) + ")";
      return false;
    }
    weights.push_back(value);
  }
  if (weights.size() != count) {
    std::ostringstream message;
    message << path << ": " << weights.size() << " values, the network has " << count << " connections";
    error = message.str();
    return false;
  }
  return true;
}
