#pragma once
// Weight vectors for the generated networks: one float per connection line,
// in line order.
//
// InitialWeights: the deterministic untrained initialisation, each weight
// uniform in +-1/sqrt(fan-in of its destination unit), drawn from a
// splitmix64 stream seeded by the seed and the network's key. The same seed
// gives the same weights on every machine.
// ReadWeightFile: a text file of white-space separated numbers, exactly one
// per connection, all finite. Thread safety: none needed (no state).

#include <cstdint>
#include <string>
#include <vector>

#include "tools/netgen/net_topology.h"

// One step of the splitmix64 generator: advances `state`, returns the next value.
std::uint64_t SplitMix64(std::uint64_t& state);

std::vector<float> InitialWeights(const NetTopology& topology, std::uint64_t seed);

// False with a message in `error` when the file cannot be read, holds
// anything but numbers, a value that is not finite, or not exactly
// `count` values.
bool ReadWeightFile(const std::string& path, std::size_t count, std::vector<float>& weights, std::string& error);
