#pragma once
// The split of the research data into three parts by the FNV-1a 64-bit hash
// of "osprel-split/" followed by a picture's group key, modulo 10: 0 is the
// held-back validation part (about one picture in ten), 1 the calibration
// part (another one in ten), the rest the training part. The group key keeps
// related pictures on one side: the person's name for LFW crops, the source
// image for AFLW crops, the Helen photograph for both Helen annotations, the
// AFW photograph for the AFW faces of landmarks68/, the
// file name for face-free pictures. The trainer trains on the training part
// only and sets the verifiers' operating point on the calibration part; the
// evaluation tool measures on the validation part only. Thread safety: no
// state.

#include <string>

enum class SplitPart { kTraining, kCalibration, kValidation };

SplitPart SplitPartOf(const std::string& group_key);
