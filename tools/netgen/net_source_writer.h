#pragma once
// Writes the generated source of one compiled-in network: its text as an
// array of string literals and its weights as float literals that read back
// to the same bits, behind the two functions declared in
// detect/networks/compiled_networks.h (<key>_network_text and
// <key>_network_weights), each returning a fresh copy.
//
// This is the one way the network sources are made: netgen calls it with
// the seeded initial weights or a weight file, and a trainer calls it with
// the weight vector it trained. Thread safety: none needed (no state).

#include <string>
#include <vector>

#include "tools/netgen/net_topology.h"

// The shortest decimal float literal ("%.9g" at most, with an 'f' suffix)
// that reads back as exactly `value`; `value` must be finite.
std::string FloatLiteral(float value);

// The whole source file. `provenance` is a one-line note on where the
// weights come from; `weights` holds one value per connection.
std::string NetworkSource(const NetTopology& topology, const std::vector<float>& weights,
                          const std::string& provenance);

// Writes NetworkSource to <directory>/<key>.cpp. False with a message in
// `error` when the weights do not fit the topology (count, finiteness) or the
// file cannot be written.
bool WriteNetworkSource(const NetTopology& topology, const std::vector<float>& weights, const std::string& provenance,
                        const std::string& directory, std::string& error);
