#pragma once
// The held-back validation split: a picture belongs to the validation part
// when the FNV-1a 64-bit hash of "osprel-split/" followed by its group key,
// modulo 10, is 0 (about one picture in ten). The group key keeps related
// pictures on one side: the person's name for LFW crops, the source image
// for AFLW crops, the Helen photograph for both Helen annotations, the file
// name for face-free pictures. The trainer never trains on the validation
// part; the evaluation tool measures on it only. Thread safety: no state.

#include <string>

bool InValidationSplit(const std::string& group_key);
