#pragma once
// NeuralNet: a feed-forward network of units joined by weighted links, built
// from a network text and evaluated in unit-number order.
//
// A network text is a list of lines (matched as by net_scan_line):
//   "%d units", "%d inputs", the input unit lines "%*d %d %d %d" (number,
//   group, row, column), "\n%d hiddens\n" and its unit lines,
//   "\n%d outputs\n" and its unit lines, "\n%d conns\n" and the connection
//   lines "%d %d -1\n" (source unit, destination unit).
// Unit 0 is the bias unit (activation 1); units 1 .. inputs-1 are set by the
// caller before each FastForwardPass. Units below the input count are input
// units (type 5), the others tanh units (type 0); the other unit types exist
// for networks that combine the outputs of others.
//
// The network owns all its arrays. The links of one destination unit lie
// together, units in number order, each unit's links in connection-line
// order; every NetConnection points at the link that holds its weight and
// every link at its source unit, so a NeuralNet can be neither copied nor
// moved. Evaluation writes the activations inside the network: one network
// serves one evaluation at a time. Thread safety: none.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/RK_Array.h"

enum NetUnitType : std::int32_t {
  kTanhUnit = 0,        // tanh of the weighted sum of all links
  kOrUnit = 2,          // 1 - 2 * prod (1 - a) / 2 over the non-bias links
  kInputUnit = 5,       // set by the caller, never evaluated
  kTwoOfThreeUnit = 6,  // soft vote of the first three non-bias links
  kLinearUnit = 7,      // weighted sum of all links
  kProductUnit = 8,     // product of the non-bias activations
  kSumUnit = 9,         // unweighted sum of the non-bias activations
};

struct NetUnit;

struct NetLink {
  float weight = 0.0f;
  NetUnit* source = nullptr;
};

struct NetUnit {
  float activation = 1.0f;
  std::int32_t n_links = 0;
  std::int32_t type = kTanhUnit;
  NetLink* links = nullptr;
};

struct NetConnection {
  NetLink* link = nullptr;
  std::int32_t from = 0;
  std::int32_t to = 0;
};

// Where a unit sits: its group and its row and column inside that group.
struct NetPlace {
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t group = 0;
};

// The extent of one group's rows and columns, its unit count and first unit;
// -1 (and count 0) for a group number no unit uses.
struct NetGroup {
  std::int32_t min_column = -1;
  std::int32_t min_row = -1;
  std::int32_t max_column = -1;
  std::int32_t max_row = -1;
  std::int32_t count = 0;
  std::int32_t first_unit = -1;
};

class NeuralNet {
 public:
  // Builds a network from its text; null when a line does not match its
  // pattern, a count is negative or larger than the lines present, the unit
  // count is not inputs + hiddens + outputs, there is no bias unit or no
  // output unit, a group number is negative or above the unit count, or a
  // connection names a unit the network does not have. Lines after the last
  // connection line are ignored.
  static std::unique_ptr<NeuralNet> from_text(const std::vector<std::string>& lines);

  NeuralNet(const NeuralNet&) = delete;
  NeuralNet& operator=(const NeuralNet&) = delete;

  std::int32_t unit_count() const { return m_n_units; }
  std::int32_t input_count() const { return m_n_inputs; }
  std::int32_t hidden_count() const { return m_n_hiddens; }
  std::int32_t output_count() const { return m_n_outputs; }
  std::int32_t first_evaluated() const { return m_first_evaluated; }
  std::int32_t first_output() const { return m_first_output; }
  std::int32_t connection_count() const { return m_n_connections; }
  std::int32_t group_count() const { return m_n_groups; }

  NetUnit* units() { return m_units.block(); }
  const NetUnit* units() const { return m_units.block(); }
  const NetPlace& place(std::int32_t unit) const { return m_places[unit]; }
  const NetGroup& group(std::int32_t group) const { return m_groups[group]; }
  const NetConnection& connection(std::int32_t k) const { return m_connections[k]; }

  // How many units from `unit` on (1 .. kMaxIndependentRun) read none of the
  // new activations of the units before them in that run, so that their
  // weighted sums can be taken together.
  static constexpr std::int32_t kMaxIndependentRun = 4;
  std::int32_t independent_run(std::int32_t unit) const { return m_independent_runs[unit]; }

  // Writes weight k into the link of connection k; false (nothing written)
  // unless there is exactly one weight per connection.
  bool set_weights(const float* weights, std::size_t count);
  // Writes values[0 .. input_count()-2] into the input units 1 .. input_count()-1.
  void set_inputs(const float* values);

 private:
  class TextReader;

  NeuralNet() = default;
  bool read_counts_and_units(TextReader& text);
  bool read_unit_lines(TextReader& text, std::int32_t first, std::int32_t count);
  bool read_connections(TextReader& text);
  void build_groups();
  void build_links();
  void build_independent_runs();
  bool reads_units(std::int32_t unit, std::int32_t first, std::int32_t end) const;

  std::int32_t m_n_units = 0;
  std::int32_t m_n_inputs = 0;
  std::int32_t m_n_hiddens = 0;
  std::int32_t m_n_outputs = 0;
  std::int32_t m_first_evaluated = 0;
  std::int32_t m_first_output = 0;
  std::int32_t m_n_connections = 0;
  std::int32_t m_n_groups = 0;
  RK_Array<NetPlace> m_places;
  RK_Array<NetGroup> m_groups;
  RK_Array<NetUnit> m_units;
  RK_Array<NetConnection> m_connections;
  RK_Array<NetLink> m_links;
  RK_Array<std::int32_t> m_independent_runs;
};

// The compiled-in network named by the first of the keys "umec", "face17c",
// "face18c", "eye" that `name` contains; null when it contains none.
std::unique_ptr<NeuralNet> LoadNetwork(const char* name);

// Writes the compiled-in weights picked by the same rule into `net`; false
// when the name has no key or the weights do not fit the network.
bool LoadWeights(NeuralNet& net, const char* name);

// Evaluates every unit from the first evaluated one in number order and
// returns the activation of the first output unit. Sums run over the links in
// their stored order in single precision; tanh is taken in double precision
// of the single-precision sum. A unit type outside 0, 2, 6, 7, 8, 9 prints
// "Unknown unit type %d (FastForwardPass)\n" on the standard error stream and
// ends the process with status 1. Allocates nothing.
float FastForwardPass(NeuralNet& net);
