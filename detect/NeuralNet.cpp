#include "detect/NeuralNet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "detect/net_text_scan.h"
#include "detect/networks/compiled_networks.h"

// The lines of a network text in order, with the running line index.
class NeuralNet::TextReader {
 public:
  explicit TextReader(const std::vector<std::string>& lines) : m_lines(lines) {}

  // Matches the next line against `pattern`; false at the end of the text.
  bool scan(const char* pattern, std::int32_t* values, std::size_t capacity) {
    if (m_next == m_lines.size()) return false;
    return net_scan_line(m_lines[m_next++].c_str(), pattern, values, capacity);
  }
  // Reads a count line; the count must be 0 .. lines left after it.
  bool count(const char* pattern, std::int32_t& value) {
    return scan(pattern, &value, 1) && value >= 0 && static_cast<std::size_t>(value) <= remaining();
  }
  std::size_t remaining() const { return m_lines.size() - m_next; }

 private:
  const std::vector<std::string>& m_lines;
  std::size_t m_next = 0;
};

std::unique_ptr<NeuralNet> NeuralNet::from_text(const std::vector<std::string>& lines) {
  std::unique_ptr<NeuralNet> net(new NeuralNet);
  TextReader text(lines);
  if (!net->read_counts_and_units(text) || !net->read_connections(text)) return nullptr;
  net->build_groups();
  net->build_links();
  return net;
}

// Steps: unit and input counts, input unit lines, hidden count and lines,
// output count and lines. Every count is checked against the lines left
// before anything is sized by it.
bool NeuralNet::read_counts_and_units(TextReader& text) {
  if (!text.count("%d units", m_n_units) || !text.count("%d inputs", m_n_inputs)) return false;
  if (m_n_inputs < 1 || m_n_inputs > m_n_units) return false;
  m_places.resize(0, m_n_units - 1);
  if (!read_unit_lines(text, 0, m_n_inputs)) return false;
  if (!text.count("\n%d hiddens\n", m_n_hiddens) || m_n_hiddens > m_n_units - m_n_inputs) return false;
  if (!read_unit_lines(text, m_n_inputs, m_n_hiddens)) return false;
  if (!text.count("\n%d outputs\n", m_n_outputs)) return false;
  if (m_n_outputs < 1 || m_n_outputs != m_n_units - m_n_inputs - m_n_hiddens) return false;
  if (!read_unit_lines(text, m_n_inputs + m_n_hiddens, m_n_outputs)) return false;
  m_first_evaluated = m_n_inputs;
  m_first_output = m_n_inputs + m_n_hiddens;
  return true;
}

// Unit lines "%*d %d %d %d": the number is ignored (units are numbered by
// their order), then group, row and column. Groups must lie in 0 .. units,
// so the group table is never more than one entry longer than the unit table.
bool NeuralNet::read_unit_lines(TextReader& text, std::int32_t first, std::int32_t count) {
  for (std::int32_t u = first; u < first + count; ++u) {
    std::int32_t fields[3];
    if (!text.scan("%*d %d %d %d", fields, 3)) return false;
    if (fields[0] < 0 || fields[0] > m_n_units) return false;
    m_places[u].group = fields[0];
    m_places[u].row = fields[1];
    m_places[u].column = fields[2];
    m_n_groups = std::max(m_n_groups, fields[0] + 1);
  }
  return true;
}

// The connection count and lines "%d %d -1": both ends must be units of the
// network. Counts the links of each destination unit.
bool NeuralNet::read_connections(TextReader& text) {
  if (!text.count("\n%d conns\n", m_n_connections)) return false;
  m_units.resize(0, m_n_units - 1);
  m_connections.resize(0, m_n_connections - 1);
  for (std::int32_t k = 0; k < m_n_connections; ++k) {
    std::int32_t ends[2];
    if (!text.scan("%d %d -1\n", ends, 2)) return false;
    if (ends[0] < 0 || ends[0] >= m_n_units || ends[1] < 0 || ends[1] >= m_n_units) return false;
    m_connections[k].from = ends[0];
    m_connections[k].to = ends[1];
    ++m_units[ends[1]].n_links;
  }
  for (std::int32_t u = 0; u < m_n_units; ++u) m_units[u].type = u < m_n_inputs ? kInputUnit : kTanhUnit;
  return true;
}

void NeuralNet::build_groups() {
  m_groups.resize(0, m_n_groups - 1);
  for (std::int32_t u = 0; u < m_n_units; ++u) {
    const NetPlace& p = m_places[u];
    NetGroup& g = m_groups[p.group];
    if (g.count == 0) {
      g = NetGroup{p.column, p.row, p.column, p.row, 0, u};
    } else {
      g.min_column = std::min(g.min_column, p.column);
      g.min_row = std::min(g.min_row, p.row);
      g.max_column = std::max(g.max_column, p.column);
      g.max_row = std::max(g.max_row, p.row);
    }
    ++g.count;
  }
}

// Each unit gets a contiguous run of links, units in number order; the
// connections then take the next free link of their destination in line order.
void NeuralNet::build_links() {
  m_links.resize(0, m_n_connections - 1);
  NetLink* next_free = m_links.block();
  for (std::int32_t u = 0; u < m_n_units; ++u) {
    m_units[u].links = m_units[u].n_links > 0 ? next_free : nullptr;
    next_free += m_units[u].n_links;
  }
  RK_Array<std::int32_t> used(0, m_n_units - 1);
  for (std::int32_t u = 0; u < m_n_units; ++u) used[u] = 0;
  for (std::int32_t k = 0; k < m_n_connections; ++k) {
    NetConnection& c = m_connections[k];
    NetLink* link = m_units[c.to].links + used[c.to]++;
    link->source = &m_units[c.from];
    c.link = link;
  }
  build_independent_runs();
}

// Unit u + n joins the run of u while it reads none of the units u .. u+n-1,
// whose new activations it would need; reading itself or later units is
// allowed (those are read before they change either way).
void NeuralNet::build_independent_runs() {
  m_independent_runs.resize(0, m_n_units - 1);
  for (std::int32_t u = 0; u < m_n_units; ++u) {
    std::int32_t run = 1;
    while (run < kMaxIndependentRun && u + run < m_n_units && !reads_units(u + run, u, u + run)) ++run;
    m_independent_runs[u] = run;
  }
}

bool NeuralNet::reads_units(std::int32_t unit, std::int32_t first, std::int32_t end) const {
  const NetUnit& reader = m_units[unit];
  for (const NetLink* l = reader.links; l != reader.links + reader.n_links; ++l) {
    const std::ptrdiff_t source = l->source - m_units.block();
    if (source >= first && source < end) return true;
  }
  return false;
}

bool NeuralNet::set_weights(const float* weights, std::size_t count) {
  if (count != static_cast<std::size_t>(m_n_connections)) return false;
  for (std::int32_t k = 0; k < m_n_connections; ++k) m_connections[k].link->weight = weights[k];
  return true;
}

void NeuralNet::set_inputs(const float* values) {
  for (std::int32_t u = 1; u < m_n_inputs; ++u) m_units[u].activation = values[u - 1];
}

std::unique_ptr<NeuralNet> LoadNetwork(const char* name) {
  const CompiledNetwork* compiled = FindCompiledNetwork(name);
  if (compiled == nullptr) return nullptr;
  return NeuralNet::from_text(compiled->text());
}

bool LoadWeights(NeuralNet& net, const char* name) {
  const CompiledNetwork* compiled = FindCompiledNetwork(name);
  if (compiled == nullptr) return false;
  const std::vector<float> weights = compiled->weights();
  return net.set_weights(weights.data(), weights.size());
}

namespace {

// Adds link k of each of N units to its sum.
template <int N>
void add_links(const NetUnit* units, std::int32_t first, std::int32_t end, float* sums) {
  float s[N];
  for (int i = 0; i < N; ++i) s[i] = sums[i];
  for (std::int32_t k = first; k < end; ++k) {
    for (int i = 0; i < N; ++i) s[i] += units[i].links[k].weight * units[i].links[k].source->activation;
  }
  for (int i = 0; i < N; ++i) sums[i] = s[i];
}

// The weighted sums of `count` (at most kMaxIndependentRun) consecutive units
// that read none of each other's new activations, in single precision. The
// additions of the units are interleaved so that their chains overlap in the
// processor; each unit's sum still runs over its own links in their stored
// order, exactly as one unit alone would be summed.
void weighted_sums(const NetUnit* units, std::int32_t count, float* sums) {
  static_assert(NeuralNet::kMaxIndependentRun == 4, "one case per run length");
  std::int32_t common = units[0].n_links;
  for (std::int32_t i = 0; i < count; ++i) {
    sums[i] = 0.0f;
    common = std::min(common, units[i].n_links);
  }
  switch (count) {
    case 4: add_links<4>(units, 0, common, sums); break;
    case 3: add_links<3>(units, 0, common, sums); break;
    case 2: add_links<2>(units, 0, common, sums); break;
    default: common = 0;
  }
  for (std::int32_t i = 0; i < count; ++i) add_links<1>(units + i, common, units[i].n_links, sums + i);
}

bool is_weighted(std::int32_t type) { return type == kTanhUnit || type == kLinearUnit; }

float weighted_activation(std::int32_t type, float sum) {
  return type == kTanhUnit ? static_cast<float>(std::tanh(static_cast<double>(sum))) : sum;
}

// The number of units from u on that can be summed together: the independent
// run of u, cut at the end of the network and at the first unit that is not
// a weighted-sum unit.
std::int32_t weighted_run(const NeuralNet& net, const NetUnit* u) {
  const std::int32_t index = static_cast<std::int32_t>(u - net.units());
  const std::int32_t run = std::min(net.independent_run(index), net.unit_count() - index);
  std::int32_t n = 0;
  while (n < run && is_weighted(u[n].type)) ++n;
  return n;
}

// Folds the activations of the links not from the bias unit into `value`,
// in link order.
template <class Combine>
float fold_inputs(const NetUnit& unit, const NetUnit* bias, float value, Combine combine) {
  for (const NetLink* l = unit.links; l != unit.links + unit.n_links; ++l) {
    if (l->source != bias) value = combine(value, l->source->activation);
  }
  return value;
}

// OR: 1 - 2 * prod (1 - a) / 2 over the links not from the bias unit.
float or_activation(const NetUnit& unit, const NetUnit* bias) {
  return 1.0f - 2.0f * fold_inputs(unit, bias, 1.0f, [](float p, float a) { return p * ((1.0f - a) / 2.0f); });
}

// Two of three: p = (a + 1) / 2 of the first three links not from the bias
// unit; a vote that is missing (fewer than three such links) counts as p = 0.
float two_of_three_activation(const NetUnit& unit, const NetUnit* bias) {
  float p[3] = {0.0f, 0.0f, 0.0f};
  int found = 0;
  for (const NetLink* l = unit.links; l != unit.links + unit.n_links && found < 3; ++l) {
    if (l->source != bias) p[found++] = (l->source->activation + 1.0f) / 2.0f;
  }
  return 1.0f - 2.0f * (1.0f - p[0] * p[1]) * (1.0f - p[1] * p[2]) * (1.0f - p[0] * p[2]);
}

[[noreturn]] void unknown_unit_type(std::int32_t type) {
  std::fprintf(stderr, "Unknown unit type %d (FastForwardPass)\n", static_cast<int>(type));
  std::exit(1);
}

}  // namespace

float FastForwardPass(NeuralNet& net) {
  NetUnit* units = net.units();
  const NetUnit* bias = units;
  NetUnit* const end = units + net.unit_count();
  for (NetUnit* u = units + net.first_evaluated(); u != end; ++u) {
    const std::int32_t run = weighted_run(net, u);
    if (run > 0) {
      float sums[NeuralNet::kMaxIndependentRun];
      weighted_sums(u, run, sums);
      for (std::int32_t i = 0; i < run; ++i) u[i].activation = weighted_activation(u[i].type, sums[i]);
      u += run - 1;
      continue;
    }
    switch (u->type) {
      case kOrUnit:
        u->activation = or_activation(*u, bias);
        break;
      case kTwoOfThreeUnit:
        u->activation = two_of_three_activation(*u, bias);
        break;
      case kProductUnit:
        u->activation = fold_inputs(*u, bias, 1.0f, [](float p, float a) { return p * a; });
        break;
      case kSumUnit:
        u->activation = fold_inputs(*u, bias, 0.0f, [](float sum, float a) { return sum + a; });
        break;
      default:
        unknown_unit_type(u->type);
    }
  }
  return units[net.first_output()].activation;
}
