#include "tools/trainer/DataSplit.h"

#include <cstdint>

bool InValidationSplit(const std::string& group_key) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : "osprel-split/" + group_key) h = (h ^ c) * 0x100000001B3ULL;
  return h % 10 == 0;
}
