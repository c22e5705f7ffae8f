/*
 * Checks net_scan_line, which matches a text line against a scanf-like pattern and stores the
 * integers it reads, with a table of lines and a separate capacity test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "detect/net_text_scan.h"

namespace {

struct ScanCase {
  const char* line;
  const char* pattern;
  bool matches;
  std::vector<std::int32_t> values;
};

TEST(NetTextScan, MatchesTheLineGrammar) {
  // A blank in a pattern matches any run of blanks, even none, so "1 401-1" fits "%d %d -1". Text
  // after the pattern is ignored, but a number outside 32 bits fails the match.
  const ScanCase cases[] = {
      {"954 units", "%d units", true, {954}},
      {"954units", "%d units", true, {954}},  // a blank matches a run of none
      {"  954 \t units", "%d units", true, {954}},
      {"954 units and more", "%d units", true, {954}},
      {"954 unit", "%d units", false, {}},
      {"units", "%d units", false, {}},
      {"52 hiddens", "\n%d hiddens\n", true, {52}},
      {"\n 52\nhiddens \n", "\n%d hiddens\n", true, {52}},
      {"7 2 -3 +4", "%*d %d %d %d", true, {2, -3, 4}},
      {"7 2 3", "%*d %d %d %d", false, {}},
      {"1 401 -1", "%d %d -1\n", true, {1, 401}},
      {"1 401-1", "%d %d -1\n", true, {1, 401}},
      {"1 401 -2", "%d %d -1\n", false, {}},
      {"1 401", "%d %d -1\n", false, {}},
      {"- 5 units", "%d units", false, {}},
      {"2147483647 units", "%d units", true, {2147483647}},
      {"-2147483648 units", "%d units", true, {INT32_MIN}},
      {"2147483648 units", "%d units", false, {}},
      {"99999999999999999999 units", "%d units", false, {}},
      {"", "%d units", false, {}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\" pattern \"" + c.pattern + "\"");
    std::int32_t values[4] = {-7, -7, -7, -7};
    ASSERT_EQ(net_scan_line(c.line, c.pattern, values, 4), c.matches);
    // Failed cases list no values, so what a failed match leaves in the array is not checked.
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(values[i], c.values[i]);
  }
}

TEST(NetTextScan, NeverStoresBeyondCapacity) {
  std::int32_t values[3] = {-7, -7, -7};
  // The array has a third slot to show that nothing is stored past the given capacity of 2.
  EXPECT_FALSE(net_scan_line("1 2 3", "%d %d %d", values, 2));
  EXPECT_EQ(values[2], -7);
  // A skipped number takes no slot, so two slots are enough.
  EXPECT_TRUE(net_scan_line("1 2 3", "%d %*d %d", values, 2));
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 3);
}

}  // namespace
