/*
 * Expands a compact table of unit grids into complete lists of units and connections, and turns
 * such a topology into text lines. BuildNetTopology looks up the key and runs a TopologyBuilder,
 * which appends units in number order and connects each one before adding the next, because a
 * connection always ends at the newest unit. Weights are matched to connections by position, so
 * reordering the table or the loops changes what an existing weight file means. NetworkTextLines
 * relies on the same order: inputs, then hidden units, then the output.
 */
#include "tools/netgen/net_topology.h"

#include <cstdio>

namespace {

// One hidden group: a grid of units, each fed by a rectangle of the window
// (field_rows x field_cols starting at row_step * grid row, col_step * grid
// column) or, when fed_first > 0, by every unit of groups fed_first .. fed_last.
struct HiddenGroupSpec {
  std::int32_t grid_rows, grid_cols;
  std::int32_t field_rows, field_cols, row_step, col_step;
  std::int32_t fed_first, fed_last;
};

struct NetworkSpec {
  const char* key;
  std::int32_t window_rows, window_cols;
  std::vector<HiddenGroupSpec> groups;  // groups 2, 3, ...
  std::int32_t output_fed_first, output_fed_last;
};

// Leaves the fed groups at 0, which makes add_hidden_group use the rectangle. Nothing checks the
// fit, so row_step * (grid_rows - 1) + field_rows must not exceed the window's rows, and likewise
// for columns.
HiddenGroupSpec field(std::int32_t grid_rows, std::int32_t grid_cols, std::int32_t field_rows, std::int32_t field_cols,
                      std::int32_t row_step, std::int32_t col_step) {
  return {grid_rows, grid_cols, field_rows, field_cols, row_step, col_step, 0, 0};
}

// The rectangle stays zero because it is not read when fed_first is above 0. The fed groups must
// come earlier in the table, since only units already added can be connected.
HiddenGroupSpec layer(std::int32_t grid_rows, std::int32_t grid_cols, std::int32_t fed_first, std::int32_t fed_last) {
  return {grid_rows, grid_cols, 0, 0, 0, 0, fed_first, fed_last};
}

const std::vector<NetworkSpec>& network_specs() {
  // 20 x 20 verifier fields: 10 x 10 quadrants, 5 x 5 blocks, 5-row stripes
  // of the full width at rows 0, 3, 6, 9, 12, 15.
  const HiddenGroupSpec quadrants = field(2, 2, 10, 10, 10, 10);
  const HiddenGroupSpec blocks = field(4, 4, 5, 5, 5, 5);
  const HiddenGroupSpec stripes = field(6, 1, 5, 20, 3, 0);
  // A group listed twice gives separate units over the same pixels, each with its own weights. In
  // umec the ten units of group 8 gather groups 2 to 7 and alone feed the output. Adding or
  // removing a group shifts the later group numbers, so the fed ranges must follow.
  static const std::vector<NetworkSpec> specs = {
      {"umec", 30, 30,
       {field(3, 3, 10, 10, 10, 10), field(3, 3, 10, 10, 10, 10), field(6, 1, 5, 30, 5, 0), field(6, 1, 5, 30, 5, 0),
        field(1, 6, 30, 5, 0, 5), field(1, 6, 30, 5, 0, 5), layer(1, 10, 2, 7)},
       8, 8},
      {"face17c", 20, 20, {quadrants, quadrants, blocks, blocks, stripes, stripes}, 2, 7},
      {"face18c", 20, 20, {quadrants, quadrants, quadrants, blocks, blocks, blocks, stripes, stripes, stripes}, 2, 10},
      {"eye", 15, 25,
       {field(3, 5, 5, 5, 5, 5), field(4, 5, 5, 5, 3, 5), field(3, 1, 5, 25, 5, 0), field(3, 1, 5, 25, 5, 0),
        field(1, 5, 15, 5, 0, 5), field(1, 5, 15, 5, 0, 5)},
       2, 7},
  };
  return specs;
}

// Keeps references only, so the spec and the topology must outlive the builder.
class TopologyBuilder {
 public:
  TopologyBuilder(const NetworkSpec& spec, NetTopology& topology) : m_spec(spec), m_net(topology) {}

  void build() {
    // Clears whatever the caller's topology held, since the steps below append.
    m_net = NetTopology{};
    m_net.key = m_spec.key;
    m_net.window_rows = m_spec.window_rows;
    m_net.window_cols = m_spec.window_cols;
    add_inputs();
    // Group 0 is the bias unit and group 1 the window, so hidden groups start at 2. After the loop
    // the counter is one past the last of them, which becomes the output's group.
    std::int32_t group = 2;
    for (const HiddenGroupSpec& g : m_spec.groups) add_hidden_group(group++, g);
    // Counted before the output is added. For face17c that is 453 units less 401 inputs, or 52.
    m_net.n_hiddens = static_cast<std::int32_t>(m_net.units.size()) - m_net.n_inputs;
    add_unit(group, 0, 0);
    connect_groups(m_spec.output_fed_first, m_spec.output_fed_last);
    m_net.n_outputs = 1;
  }

 private:
  void add_inputs() {
    // The bias must be the first unit: connect(0) refers to it by number, and connect_field adds 1
    // to skip it.
    add_unit(0, 0, 0);
    for (std::int32_t r = 0; r < m_spec.window_rows; ++r)
      for (std::int32_t c = 0; c < m_spec.window_cols; ++c) add_unit(1, r, c);
    m_net.n_inputs = static_cast<std::int32_t>(m_net.units.size());
  }

  void add_hidden_group(std::int32_t group, const HiddenGroupSpec& g) {
    for (std::int32_t gr = 0; gr < g.grid_rows; ++gr) {
      for (std::int32_t gc = 0; gc < g.grid_cols; ++gc) {
        add_unit(group, gr, gc);
        if (g.fed_first > 0) {
          connect_groups(g.fed_first, g.fed_last);
        } else {
          connect_field(gr * g.row_step, gc * g.col_step, g.field_rows, g.field_cols);
        }
      }
    }
  }

  void add_unit(std::int32_t group, std::int32_t row, std::int32_t column) {
    m_net.units.push_back({group, row, column});
  }
  std::int32_t last_unit() const { return static_cast<std::int32_t>(m_net.units.size()) - 1; }

  // The window pixels of the rectangle, row by row, then the bias unit.
  void connect_field(std::int32_t row0, std::int32_t col0, std::int32_t rows, std::int32_t cols) {
    // Pixel units are numbered row by row from 1. In a window 20 wide, row 3 and column 4 is unit
    // 1 + 60 + 4 = 65.
    for (std::int32_t r = row0; r < row0 + rows; ++r)
      for (std::int32_t c = col0; c < col0 + cols; ++c) connect(1 + r * m_spec.window_cols + c);
    connect(0);
  }

  // Every earlier unit of the groups first .. last, then the bias unit.
  void connect_groups(std::int32_t first, std::int32_t last) {
    // The unit being fed is already in the list, so the scan stops just before it and it never
    // feeds itself.
    const std::int32_t to = last_unit();
    for (std::int32_t u = 0; u < to; ++u) {
      const std::int32_t g = m_net.units[u].group;
      if (g >= first && g <= last) connect(u);
    }
    connect(0);
  }

  void connect(std::int32_t from) { m_net.connections.emplace_back(from, last_unit()); }

  const NetworkSpec& m_spec;
  NetTopology& m_net;
};

}  // namespace

const std::vector<std::string>& NetworkKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const NetworkSpec& spec : network_specs()) k.emplace_back(spec.key);
    return k;
  }();
  return keys;
}

bool BuildNetTopology(const std::string& key, NetTopology& topology) {
  // An unknown key leaves the caller's topology untouched.
  for (const NetworkSpec& spec : network_specs()) {
    if (key == spec.key) {
      TopologyBuilder(spec, topology).build();
      return true;
    }
  }
  return false;
}

namespace {

// Patterns with fewer than four places ignore the spare arguments. Four 32-bit values with spaces
// take at most 47 characters, so the buffer holds every line built here.
std::string formatted(const char* pattern, long a, long b = 0, long c = 0, long d = 0) {
  char line[64];
  std::snprintf(line, sizeof line, pattern, a, b, c, d);
  return line;
}

void add_unit_lines(const NetTopology& t, std::int32_t first, std::int32_t count, std::vector<std::string>& lines) {
  for (std::int32_t u = first; u < first + count; ++u) {
    const NetTopologyUnit& unit = t.units[static_cast<std::size_t>(u)];
    lines.push_back(formatted("%ld %ld %ld %ld", u, unit.group, unit.row, unit.column));
  }
}

}  // namespace

// Each section is preceded by its count. For face17c the text starts with "454 units" and "401
// inputs", and its first connection line is "1 401 -1", from the first pixel to the first hidden
// unit.
std::vector<std::string> NetworkTextLines(const NetTopology& t) {
  std::vector<std::string> lines;
  lines.push_back(formatted("%ld units", static_cast<long>(t.units.size())));
  lines.push_back(formatted("%ld inputs", t.n_inputs));
  add_unit_lines(t, 0, t.n_inputs, lines);
  lines.push_back(formatted("%ld hiddens", t.n_hiddens));
  add_unit_lines(t, t.n_inputs, t.n_hiddens, lines);
  lines.push_back(formatted("%ld outputs", t.n_outputs));
  add_unit_lines(t, t.n_inputs + t.n_hiddens, t.n_outputs, lines);
  lines.push_back(formatted("%ld conns", static_cast<long>(t.connections.size())));
  for (const auto& c : t.connections) lines.push_back(formatted("%ld %ld -1", c.first, c.second));
  return lines;
}
