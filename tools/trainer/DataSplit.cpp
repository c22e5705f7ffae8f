#include "tools/trainer/DataSplit.h"

#include <cstdint>

SplitPart SplitPartOf(const std::string& group_key) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : "osprel-split/" + group_key) h = (h ^ c) * 0x100000001B3ULL;
  switch (h % 10) {
    case 0:
      return SplitPart::kValidation;
    case 1:
      return SplitPart::kCalibration;
    default:
      return SplitPart::kTraining;
  }
}
