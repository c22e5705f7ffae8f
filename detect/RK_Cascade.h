#pragma once
// RK_Cascade: a boosted cascade of local-binary-pattern trees as the data
// files store it. The first part is OpenCV's cascade data (stump flag, stage
// and feature type, category count, base window, stages, trees, nodes,
// leaves, categorical subsets); the second its LBP feature evaluator (window,
// offset, normalisation rectangle, feature rectangles).
//
// Stage thresholds are the values OpenCV holds after loading a cascade, that
// is the thresholds of OpenCV's cascade text less 1e-5 (as OpenCV computes it
// in float). opencv_text() writes the text that loads back to these exact
// floats. The evaluator's offset and normalisation rectangle are kept for the
// record only: the search recomputes them for each picture.
//
// Plain data: the object owns its vectors and nothing else.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/RK_InStream.h"

struct rk_cascade_stage {
  std::int32_t first = 0;   // index of the stage's first tree
  std::int32_t ntrees = 0;  // trees in the stage
  float threshold = 0.0f;   // the stage passes when its leaf sum is not below this
};

struct rk_cascade_node {
  std::int32_t feature = 0;  // feature index
  std::int32_t left = 0;     // > 0: node index within the tree; <= 0: minus a leaf index
  std::int32_t right = 0;
  float threshold = 0.0f;    // unused by categorical (LBP) nodes
};

struct rk_cascade_rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class RK_Cascade {
 public:
  // The leading word, the stump byte and five int32 header fields (25 bytes),
  // five vector counts (20), the feature count (4) and the evaluator's seven
  // int32 fields (28).
  static constexpr std::size_t kMinRecordBytes = 77;
  static constexpr std::int32_t kBoost = 0;
  static constexpr std::int32_t kLbp = 1;
  // An LBP code is 0..255, so a node's category subset needs eight words.
  static constexpr std::int32_t kLbpSubsetWords = 8;

  // Reads a cascade record, replacing the whole contents. Null on a short
  // read or a count the remaining bytes cannot hold; the contents are then
  // partly filled.
  RK_InStream* read(RK_InStream& in);

  // True when this is a boosted LBP cascade whose parts agree: stages cover
  // the trees in order, every tree has its nodes, leaves and subsets, every
  // branch stays inside its tree and points forward, every feature index
  // names a feature and every feature's 3x3 cells lie inside the base window,
  // and all thresholds and leaves are finite. Only such a cascade is
  // searched with: the search trusts its data.
  bool well_formed() const;

  // OpenCV's cascade text (XML) for this cascade; call on a well-formed one.
  std::string opencv_text() const;

  // Words of the category subset of one node.
  std::int64_t subset_words() const { return (static_cast<std::int64_t>(ncategories) + 31) / 32; }

  std::int32_t leading_word = 1;  // read and not used
  std::uint8_t stump_based = 1;   // 1 when every tree is a single node
  std::int32_t stage_type = kBoost;
  std::int32_t feature_type = kLbp;
  std::int32_t ncategories = 256;
  std::int32_t window_height = 0;
  std::int32_t window_width = 0;
  std::vector<rk_cascade_stage> stages;
  std::vector<std::int32_t> node_counts;  // one per tree
  std::vector<rk_cascade_node> nodes;
  std::vector<float> leaves;
  std::vector<std::int32_t> subsets;

  std::int32_t evaluator_width = 0;
  std::int32_t evaluator_height = 0;
  std::int32_t offset = 0;
  rk_cascade_rect normalisation;
  std::vector<rk_cascade_rect> features;
};

// The decimal stage threshold to write into OpenCV's cascade text so that
// OpenCV, which loads it as float(value) - 1e-5f, holds exactly `loaded`.
// When no float loads to `loaded` (possible only for a few values close to
// zero or just below a power of two) the value loading nearest to it.
float rk_opencv_stage_threshold(float loaded);
