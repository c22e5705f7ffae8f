/*
 * Checks the networks built into the library against a table of expected shapes: counts, unit
 * positions, link layout and the sources of each hidden unit. Loaded() builds a net by key, then
 * fills in its weights, and returns null if either step fails. The parameterised tests run once
 * per row of kShapes and work out the expected sources with FieldSources or GroupSources. The
 * remaining tests cover key lookup, refused weights, fresh copies and a forward pass on zero
 * inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "detect/NeuralNet.h"
#include "detect/networks/compiled_networks.h"

namespace {

// One hidden group as the network table describes it: a grid of units, each
// fed by the bias unit and either a field_rows x field_cols rectangle of the
// window starting at (row_step * grid row, col_step * grid column), or every
// unit of the groups fed_first .. fed_last.
struct GroupShape {
  std::int32_t grid_rows, grid_cols;
  std::int32_t field_rows, field_cols, row_step, col_step;
  // A fed_first of 0 selects the rectangle; group 0 is the bias unit, so it is never needed as a
  // fed group.
  std::int32_t fed_first, fed_last;
};

struct NetworkShape {
  const char* key;
  // Inputs include the bias unit, and the single output is not listed: face17c has 401 + 52 + 1 =
  // 454 units. The text holds a line per unit and per connection plus five count lines, so 454 +
  // 2905 + 5 = 3364.
  std::int32_t units, inputs, hiddens, connections, text_lines;
  std::int32_t window_rows, window_cols;
  std::vector<GroupShape> groups;  // groups 2, 3, ...; the output follows
  std::int32_t output_fed_first, output_fed_last;
};

GroupShape Field(std::int32_t gr, std::int32_t gc, std::int32_t fr, std::int32_t fc, std::int32_t rs, std::int32_t cs) {
  return {gr, gc, fr, fc, rs, cs, 0, 0};
}

const GroupShape kQuadrants = Field(2, 2, 10, 10, 10, 10);
const GroupShape kBlocks = Field(4, 4, 5, 5, 5, 5);
// Six full-width strips of 5 rows start at rows 0, 3, ... 15, so neighbours share two rows and the
// last ends at row 19.
const GroupShape kStripes = Field(6, 1, 5, 20, 3, 0);

// The connection counts follow from the shapes. For face17c the quadrants give 2 * 4 * 101, the
// blocks 2 * 16 * 26 and the stripes 2 * 6 * 101, bias links included; the output adds 52 + 1,
// which makes 2905. Only umec has a group fed by other hidden groups, and its output reads that
// group alone.
const NetworkShape kShapes[] = {
    {"umec", 954, 901, 52, 5883, 6842, 30, 30,
     {Field(3, 3, 10, 10, 10, 10), Field(3, 3, 10, 10, 10, 10), Field(6, 1, 5, 30, 5, 0), Field(6, 1, 5, 30, 5, 0),
      Field(1, 6, 30, 5, 0, 5), Field(1, 6, 30, 5, 0, 5), {1, 10, 0, 0, 0, 0, 2, 7}},
     8, 8},
    {"face17c", 454, 401, 52, 2905, 3364, 20, 20, {kQuadrants, kQuadrants, kBlocks, kBlocks, kStripes, kStripes}, 2, 7},
    {"face18c", 480, 401, 78, 4357, 4842, 20, 20,
     {kQuadrants, kQuadrants, kQuadrants, kBlocks, kBlocks, kBlocks, kStripes, kStripes, kStripes}, 2, 10},
    {"eye", 428, 376, 51, 2478, 2911, 15, 25,
     {Field(3, 5, 5, 5, 5, 5), Field(4, 5, 5, 5, 3, 5), Field(3, 1, 5, 25, 5, 0), Field(3, 1, 5, 25, 5, 0),
      Field(1, 5, 15, 5, 0, 5), Field(1, 5, 15, 5, 0, 5)},
     2, 7},
};

std::unique_ptr<NeuralNet> Loaded(const char* key) {
  std::unique_ptr<NeuralNet> net = LoadNetwork(key);
  if (net && !LoadWeights(*net, key)) return nullptr;
  return net;
}

// The non-bias sources of a unit, in link order.
std::vector<std::int32_t> Sources(const NeuralNet& net, std::int32_t unit) {
  std::vector<std::int32_t> sources;
  const NetUnit& u = net.units()[unit];
  for (std::int32_t l = 0; l < u.n_links; ++l) {
    // The pointer difference turns a link's source into its unit number; 0 is the bias unit and is
    // dropped.
    const std::int32_t s = static_cast<std::int32_t>(u.links[l].source - net.units());
    if (s != 0) sources.push_back(s);
  }
  return sources;
}

// Lists the rectangle row by row, the order in which the links must appear. In a 20-column window
// the kBlocks unit at row 1, column 2 covers rows 5 to 9 and columns 10 to 14, so its list starts
// at 1 + 5 * 20 + 10 = 111 and ends at 195.
std::vector<std::int32_t> FieldSources(const NetworkShape& shape, const GroupShape& g, std::int32_t gr,
                                       std::int32_t gc) {
  std::vector<std::int32_t> sources;
  for (std::int32_t r = gr * g.row_step; r < gr * g.row_step + g.field_rows; ++r)
    for (std::int32_t c = gc * g.col_step; c < gc * g.col_step + g.field_cols; ++c)
      sources.push_back(1 + r * shape.window_cols + c);
  return sources;
}

std::vector<std::int32_t> GroupSources(const NeuralNet& net, std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> sources;
  for (std::int32_t u = 0; u < net.unit_count(); ++u) {
    if (net.place(u).group >= first && net.place(u).group <= last) sources.push_back(u);
  }
  return sources;
}

class CompiledNetworks : public ::testing::TestWithParam<NetworkShape> {};

TEST_P(CompiledNetworks, CountsMatchTheTable) {
  const NetworkShape& shape = GetParam();
  const CompiledNetwork* compiled = FindCompiledNetwork(shape.key);
  ASSERT_NE(compiled, nullptr);
  EXPECT_EQ(compiled->text().size(), static_cast<std::size_t>(shape.text_lines));
  EXPECT_EQ(compiled->weights().size(), static_cast<std::size_t>(shape.connections));
  const std::unique_ptr<NeuralNet> net = Loaded(shape.key);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->unit_count(), shape.units);
  EXPECT_EQ(net->input_count(), shape.inputs);
  EXPECT_EQ(net->hidden_count(), shape.hiddens);
  EXPECT_EQ(net->output_count(), 1);
  EXPECT_EQ(net->connection_count(), shape.connections);
  EXPECT_EQ(net->first_evaluated(), shape.inputs);
  EXPECT_EQ(net->first_output(), shape.inputs + shape.hiddens);
  EXPECT_EQ(net->input_count() - 1, shape.window_rows * shape.window_cols);
  // The three extra groups are the bias unit, the window and the output.
  EXPECT_EQ(net->group_count(), static_cast<std::int32_t>(shape.groups.size()) + 3);
}

TEST_P(CompiledNetworks, FollowTheUnitConventions) {
  const NetworkShape& shape = GetParam();
  const std::unique_ptr<NeuralNet> net = Loaded(shape.key);
  ASSERT_NE(net, nullptr);
  const NetPlace& bias = net->place(0);
  EXPECT_EQ(bias.group, 0);
  EXPECT_EQ(bias.row, 0);
  EXPECT_EQ(bias.column, 0);
  for (std::int32_t r = 0; r < shape.window_rows; ++r) {
    for (std::int32_t c = 0; c < shape.window_cols; ++c) {
      const NetPlace& p = net->place(1 + r * shape.window_cols + c);
      ASSERT_EQ(p.group, 1);
      ASSERT_EQ(p.row, r);
      ASSERT_EQ(p.column, c);
    }
  }
  for (std::int32_t u = 0; u < net->unit_count(); ++u) {
    ASSERT_EQ(net->units()[u].type, u < net->input_count() ? kInputUnit : kTanhUnit) << "unit " << u;
    // Checked before any pass: units start at 1.0, and the bias unit has to stay there because its
    // links add weight times activation.
    ASSERT_EQ(net->units()[u].activation, 1.0f);
  }
  EXPECT_EQ(net->place(net->first_output()).group, net->group_count() - 1);
}

// A forward pass in number order needs each source to be numbered below its target, or it would
// read a stale activation.
TEST_P(CompiledNetworks, ConnectionsRunForwardWithOneBiasLinkPerUnit) {
  const std::unique_ptr<NeuralNet> net = Loaded(GetParam().key);
  ASSERT_NE(net, nullptr);
  std::vector<std::int32_t> bias_links(static_cast<std::size_t>(net->unit_count()), 0);
  for (std::int32_t k = 0; k < net->connection_count(); ++k) {
    const NetConnection& c = net->connection(k);
    ASSERT_LT(c.from, c.to) << "connection " << k;
    if (c.from == 0) ++bias_links[static_cast<std::size_t>(c.to)];
  }
  for (std::int32_t u = 0; u < net->unit_count(); ++u) {
    EXPECT_EQ(bias_links[static_cast<std::size_t>(u)], u < net->input_count() ? 0 : 1) << "unit " << u;
  }
}

TEST_P(CompiledNetworks, LinksAreContiguousInLineOrderAndHoldTheirWeights) {
  const char* key = GetParam().key;
  const std::unique_ptr<NeuralNet> net = Loaded(key);
  ASSERT_NE(net, nullptr);
  const std::vector<float> weights = FindCompiledNetwork(key)->weights();
  const NetUnit* units = net->units();
  // Input units have no links, so the start of the link storage may be unknown until the first
  // unit that has some. From there each unit's block must begin exactly where the previous one
  // ended.
  const NetLink* next = units[0].links;
  for (std::int32_t u = 0; u < net->unit_count(); ++u) {
    if (units[u].n_links == 0) continue;
    if (next == nullptr) next = units[u].links;
    ASSERT_EQ(units[u].links, next) << "unit " << u;
    next += units[u].n_links;
  }
  // Counts the links already claimed by each target. A connection must take its target's next free
  // slot, so the k-th connection, the link order and the k-th weight all agree.
  std::vector<std::int32_t> used(static_cast<std::size_t>(net->unit_count()), 0);
  for (std::int32_t k = 0; k < net->connection_count(); ++k) {
    const NetConnection& c = net->connection(k);
    ASSERT_EQ(c.link, units[c.to].links + used[static_cast<std::size_t>(c.to)]++) << "connection " << k;
    ASSERT_EQ(c.link->source, units + c.from);
    ASSERT_EQ(c.link->weight, weights[static_cast<std::size_t>(k)]);
  }
}

TEST_P(CompiledNetworks, HiddenGroupsHaveTheirGridsAndReceptiveFields) {
  const NetworkShape& shape = GetParam();
  const std::unique_ptr<NeuralNet> net = Loaded(shape.key);
  ASSERT_NE(net, nullptr);
  // Runs on across groups without a reset, so the hidden units must be numbered group by group and
  // row by row; after the last group it must stand on the output unit.
  std::int32_t unit = net->input_count();
  for (std::size_t i = 0; i < shape.groups.size(); ++i) {
    const GroupShape& g = shape.groups[i];
    const std::int32_t number = static_cast<std::int32_t>(i) + 2;
    SCOPED_TRACE("group " + std::to_string(number));
    const NetGroup& table = net->group(number);
    EXPECT_EQ(table.count, g.grid_rows * g.grid_cols);
    EXPECT_EQ(table.first_unit, unit);
    EXPECT_EQ(table.max_row - table.min_row + 1, g.grid_rows);
    EXPECT_EQ(table.max_column - table.min_column + 1, g.grid_cols);
    for (std::int32_t gr = 0; gr < g.grid_rows; ++gr) {
      for (std::int32_t gc = 0; gc < g.grid_cols; ++gc, ++unit) {
        ASSERT_EQ(net->place(unit).group, number);
        ASSERT_EQ(net->place(unit).row, gr);
        ASSERT_EQ(net->place(unit).column, gc);
        const std::vector<std::int32_t> expected =
            g.fed_first > 0 ? GroupSources(*net, g.fed_first, g.fed_last) : FieldSources(shape, g, gr, gc);
        ASSERT_EQ(Sources(*net, unit), expected) << "unit " << unit;
      }
    }
  }
  ASSERT_EQ(unit, net->first_output());
  EXPECT_EQ(Sources(*net, unit), GroupSources(*net, shape.output_fed_first, shape.output_fed_last));
}

INSTANTIATE_TEST_SUITE_P(All, CompiledNetworks, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<NetworkShape>& param) { return std::string(param.param.key); });

TEST(CompiledNetworks, Face17cOutputAndFirstConnection) {
  const std::unique_ptr<NeuralNet> net = Loaded("face17c");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->first_output(), 453);
  EXPECT_EQ(net->output_count(), 1);
  EXPECT_EQ(net->unit_count(), 454);
  for (std::int32_t u = 0; u <= 400; ++u) ASSERT_EQ(net->units()[u].type, kInputUnit);
  const NetConnection& first = net->connection(0);
  EXPECT_EQ(first.from, 1);
  EXPECT_EQ(first.to, 401);
  EXPECT_EQ(first.link->weight, FindCompiledNetwork("face17c")->weights()[0]);
}

TEST(CompiledNetworks, ZeroInputsGiveEachHiddenUnitTanhOfItsBias) {
  const std::unique_ptr<NeuralNet> net = Loaded("face17c");
  ASSERT_NE(net, nullptr);
  const std::vector<float> zeros(400, 0.0f);
  net->set_inputs(zeros.data());
  FastForwardPass(*net);
  EXPECT_EQ(net->units()[0].activation, 1.0f);
  for (std::int32_t u = net->first_evaluated(); u < net->first_output(); ++u) {
    const NetUnit& unit = net->units()[u];
    // In this network the bias link comes last in each hidden unit, and zero inputs cancel the
    // other terms, so the sum is exactly the bias weight.
    const NetLink& bias_link = unit.links[unit.n_links - 1];
    ASSERT_EQ(bias_link.source, net->units());
    ASSERT_EQ(unit.activation, static_cast<float>(std::tanh(static_cast<double>(bias_link.weight)))) << "unit " << u;
  }
}

TEST(CompiledNetworks, NameLookupTakesTheFirstKeyContained) {
  struct Lookup {
    const char* name;
    const char* key;
  };
  // The order of the keys decides, not the position in the name: eye_face18c gives face18c and
  // face17c+umec gives umec. Case matters, and a part of a key such as face17 finds nothing.
  const Lookup lookups[] = {{"umec", "umec"},         {"face17c", "face17c"},   {"face18c", "face18c"},
                            {"eye", "eye"},           {"nets/eye.net", "eye"},  {"eye_face18c", "face18c"},
                            {"face17c+umec", "umec"}, {"face17", nullptr},      {"", nullptr},
                            {"EYE", nullptr}};
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(l.name);
    const CompiledNetwork* found = FindCompiledNetwork(l.name);
    if (l.key == nullptr) {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(LoadNetwork(l.name), nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->key, l.key);
    }
  }
  EXPECT_EQ(FindCompiledNetwork(nullptr), nullptr);
}

TEST(CompiledNetworks, WeightsOfAnotherNetworkOrNoneAreRefused) {
  const std::unique_ptr<NeuralNet> net = Loaded("eye");
  ASSERT_NE(net, nullptr);
  // A refused load must leave the weights as they were; the first one is taken as a sample.
  const float before = net->connection(0).link->weight;
  EXPECT_FALSE(LoadWeights(*net, "umec"));
  EXPECT_FALSE(LoadWeights(*net, "no such network"));
  EXPECT_EQ(net->connection(0).link->weight, before);
}

TEST(CompiledNetworks, EachCallReturnsAFreshCopy) {
  const CompiledNetwork* compiled = FindCompiledNetwork("eye");
  ASSERT_NE(compiled, nullptr);
  std::vector<std::string> text = compiled->text();
  std::vector<float> weights = compiled->weights();
  // Edits to the returned vectors must not reach the compiled data or a later call's result.
  text[0] = "changed";
  weights[0] += 1.0f;
  EXPECT_EQ(compiled->text()[0], "428 units");
  EXPECT_NE(compiled->weights()[0], weights[0]);
}

}  // namespace
