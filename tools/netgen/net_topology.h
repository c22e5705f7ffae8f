#pragma once
// The topology of the four compiled-in networks, built from their table of
// hidden groups: unit 0 is the bias unit, units 1 .. window pixels form group
// 1 (the input window, row by row), then the hidden groups from group 2 in
// order (each unit's row and column are its place in the group's grid, units
// row by row), then the single output unit in the last group. Each hidden unit
// is fed either by one rectangle of the window (its receptive field) or by all
// units of a range of earlier groups, and by the bias unit; the output is fed
// by a range of hidden groups and the bias unit.
//
// Connections are listed by destination unit in number order; each unit's
// sources come in increasing number order with the bias unit last, so every
// connection runs from a lower to a higher unit. Thread safety: none needed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct NetTopologyUnit {
  std::int32_t group = 0;
  std::int32_t row = 0;
  std::int32_t column = 0;
};

struct NetTopology {
  std::string key;
  std::int32_t window_rows = 0;
  std::int32_t window_cols = 0;
  std::int32_t n_inputs = 0;  // the window pixels and the bias unit
  std::int32_t n_hiddens = 0;
  std::int32_t n_outputs = 0;
  std::vector<NetTopologyUnit> units;
  std::vector<std::pair<std::int32_t, std::int32_t>> connections;  // source, destination
};

// The keys of the compiled-in networks, in the order the finder loads them.
const std::vector<std::string>& NetworkKeys();

// The topology of the network `key`; false when the key is unknown.
bool BuildNetTopology(const std::string& key, NetTopology& topology);

// The network text of a topology, one string per line.
std::vector<std::string> NetworkTextLines(const NetTopology& topology);
