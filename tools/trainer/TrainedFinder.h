#pragma once
// A face finder on given weights: the four networks built from the
// generator's texts (tools/netgen) with weight vectors in connection-line
// order, for measuring networks before they are compiled into the library.
// Weight folders hold <key>.weights files, one number per connection
// (train_networks --weights writes them). Thread safety: no state.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "detect/XFaceFinder.h"

using NetworkWeights = std::map<std::string, std::vector<float>>;

// Null when a key is missing or a weight vector does not fit its network.
std::unique_ptr<XFaceFinder> MakeFinder(const NetworkWeights& weights);

// Reads DIR/<key>.weights for the four keys; false with a message on failure.
bool ReadWeightFolder(const std::string& dir, NetworkWeights& weights, std::string& error);
