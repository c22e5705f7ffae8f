#include <gtest/gtest.h>

#include <vector>

#include "tools/osprel/cpu_share.h"

namespace {

struct ShareCase {
  std::vector<int> allowed;
  int workers;
  std::vector<std::vector<int>> shares;  // worker 0, 1, ...
};

// Every processor goes to exactly one worker while there are at least as
// many processors as workers; beyond that the workers take turns.
TEST(CpuShare, SplitsTheProcessorsAmongTheWorkers) {
  const ShareCase cases[] = {
      {{0, 1}, 2, {{0}, {1}}},
      {{0, 1}, 1, {{0, 1}}},
      {{0, 1, 2, 3, 4, 5, 6, 7}, 3, {{0, 1}, {2, 3, 4}, {5, 6, 7}}},
      {{2, 5, 7}, 2, {{2}, {5, 7}}},
      {{0, 1}, 3, {{0}, {1}, {0}}},
      {{4}, 2, {{4}, {4}}},
  };
  for (const ShareCase& c : cases) {
    for (int w = 0; w < c.workers; ++w) {
      SCOPED_TRACE(testing::Message() << c.allowed.size() << " processors, worker " << w << " of " << c.workers);
      EXPECT_EQ(cpu_share(c.allowed, w, c.workers), c.shares[static_cast<std::size_t>(w)]);
    }
  }
  EXPECT_TRUE(cpu_share({}, 0, 2).empty());
  EXPECT_TRUE(cpu_share({0, 1}, 0, 0).empty());
}

}  // namespace
