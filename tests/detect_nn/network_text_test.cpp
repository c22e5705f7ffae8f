#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detect/NeuralNet.h"

namespace {

// Groups 0, 1, 3 and 5 (2 and 4 unused); connection lines out of
// destination order, so links must be gathered per unit.
const std::vector<std::string> kText = {
    "6 units", "3 inputs",  "0 0 0 0", "1 1 0 0", "2 1 0 1", "\n2 hiddens\n", "3 3 4 -2", "4 3 1 7",
    "1 outputs", "5 5 0 0", "6 conns", "1 4 -1",  "2 3 -1",  "0 4 -1",        "0 3 -1",   "3 5 -1",
    "4 5 -1",
};

TEST(NetworkText, BuildsGeometryGroupsAndLinks) {
  const std::unique_ptr<NeuralNet> net = NeuralNet::from_text(kText);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->unit_count(), 6);
  EXPECT_EQ(net->input_count(), 3);
  EXPECT_EQ(net->hidden_count(), 2);
  EXPECT_EQ(net->output_count(), 1);
  EXPECT_EQ(net->first_evaluated(), 3);
  EXPECT_EQ(net->first_output(), 5);
  EXPECT_EQ(net->connection_count(), 6);
  EXPECT_EQ(net->group_count(), 6);
  EXPECT_EQ(net->place(4).group, 3);
  EXPECT_EQ(net->place(4).row, 1);
  EXPECT_EQ(net->place(4).column, 7);

  struct GroupRow {
    std::int32_t group, min_column, min_row, max_column, max_row, count, first_unit;
  };
  const GroupRow groups[] = {
      {0, 0, 0, 0, 0, 1, 0},   {1, 0, 0, 1, 0, 2, 1},     {2, -1, -1, -1, -1, 0, -1},
      {3, -2, 1, 7, 4, 2, 3},  {4, -1, -1, -1, -1, 0, -1}, {5, 0, 0, 0, 0, 1, 5},
  };
  for (const GroupRow& g : groups) {
    SCOPED_TRACE("group " + std::to_string(g.group));
    const NetGroup& t = net->group(g.group);
    EXPECT_EQ(t.min_column, g.min_column);
    EXPECT_EQ(t.min_row, g.min_row);
    EXPECT_EQ(t.max_column, g.max_column);
    EXPECT_EQ(t.max_row, g.max_row);
    EXPECT_EQ(t.count, g.count);
    EXPECT_EQ(t.first_unit, g.first_unit);
  }

  const NetUnit* units = net->units();
  for (std::int32_t u = 0; u < 3; ++u) {
    EXPECT_EQ(units[u].n_links, 0);
    EXPECT_EQ(units[u].links, nullptr);
  }
  // Unit 3 takes links 0-1 (sources 2, 0), unit 4 links 2-3 (1, 0), unit 5 links 4-5.
  const std::int32_t link_of_connection[] = {2, 0, 3, 1, 4, 5};
  const NetLink* first = units[3].links;
  EXPECT_EQ(units[4].links, first + 2);
  EXPECT_EQ(units[5].links, first + 4);
  const float weights[] = {10, 11, 12, 13, 14, 15};
  ASSERT_TRUE(net->set_weights(weights, 6));
  for (std::int32_t k = 0; k < 6; ++k) {
    const NetConnection& c = net->connection(k);
    EXPECT_EQ(c.link, first + link_of_connection[k]) << "connection " << k;
    EXPECT_EQ(c.link->source, units + c.from);
    EXPECT_EQ(c.link->weight, weights[k]);
  }
  EXPECT_FALSE(net->set_weights(weights, 5));
  EXPECT_FALSE(net->set_weights(weights, 7));
}

TEST(NetworkText, EveryTruncationFails) {
  for (std::size_t n = 0; n < kText.size(); ++n) {
    const std::vector<std::string> prefix(kText.begin(), kText.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(NeuralNet::from_text(prefix), nullptr) << n << " lines";
  }
}

struct Malformed {
  const char* what;
  std::size_t line;
  const char* replacement;
};

// Each case replaces one line of kText; none may build a network, and none
// may size anything by a count the text cannot back.
TEST(NetworkText, MalformedLinesFailCleanly) {
  const Malformed cases[] = {
      {"unit count not a number", 0, "six units"},
      {"negative unit count", 0, "-6 units"},
      {"unit count beyond the text", 0, "2000000000 units"},
      {"unit count overflowing", 0, "99999999999 units"},
      {"wrong count word", 0, "6 unit"},
      {"no input count", 1, "inputs"},
      {"no bias unit", 1, "0 inputs"},
      {"more inputs than units", 1, "7 inputs"},
      {"unit line short", 3, "1 1 0"},
      {"negative group", 3, "1 -1 0 0"},
      {"group beyond the unit count", 3, "1 7 0 0"},
      {"huge group", 3, "1 2147483647 0 0"},
      {"hidden count beyond the units", 5, "4 hiddens"},
      {"negative hidden count", 5, "-1 hiddens"},
      {"no output", 8, "0 outputs"},
      {"units not the sum of the parts", 8, "2 outputs"},
      {"connection count beyond the text", 10, "7 conns"},
      {"huge connection count", 10, "2147483647 conns"},
      {"negative connection count", 10, "-1 conns"},
      {"source out of range", 11, "6 4 -1"},
      {"negative source", 11, "-1 4 -1"},
      {"destination out of range", 12, "2 6 -1"},
      {"third field not -1", 13, "0 4 1"},
      {"third field missing", 14, "0 3"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> text = kText;
    text[c.line] = c.replacement;
    EXPECT_EQ(NeuralNet::from_text(text), nullptr);
  }
}

// All units inputs: there is no output unit to return, so no network.
TEST(NetworkText, ANetworkWithoutOutputIsRefused) {
  const std::vector<std::string> text = {"2 units", "2 inputs", "0 0 0 0", "1 1 0 0", "0 hiddens",
                                         "0 outputs", "0 conns"};
  EXPECT_EQ(NeuralNet::from_text(text), nullptr);
}

TEST(NetworkText, LinesAfterTheConnectionsAreIgnored) {
  std::vector<std::string> text = kText;
  text.push_back("");
  text.push_back("trailing words");
  const std::unique_ptr<NeuralNet> net = NeuralNet::from_text(text);
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->connection_count(), 6);
}

}  // namespace
