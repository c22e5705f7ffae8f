#pragma once
// RK_LbpCascadeEvaluator: the multi-scale search of a boosted LBP cascade
// (RK_Cascade) over an 8-bit grey picture, giving the rectangles OpenCV 4.6's
// CascadeClassifier::detectMultiScale gives for the same cascade, picture,
// scale step, neighbour threshold and size limits, in the same order.
//
// The search:
// - Scales: factors 1, s, s^2, ... (double products, stored as float) while
//   the base window times the factor (rounded half to even) fits the picture;
//   of those, the ones whose window is not under the minimum size, up to the
//   first whose window exceeds the maximum size (a zero maximum means the
//   picture's size); when that leaves none, the one factor whose window is
//   nearest the minimum size.
// - Each scale's picture: the picture shrunk (RK_LinearResize) to its size
//   divided by the factor (float, rounded half to even), and its integral.
// - Windows: every `step`-th row and column (step 2 below a factor of 2, else
//   1) where the base window fits, rows limited as the reference detector's
//   stripes limit them; a window rejected by the first stage skips the next
//   column step too. A window passes when every stage's leaf sum (double) is
//   not below the stage threshold.
// - Raw detections: the window's position times the factor (float, rounded
//   half to even) and the scaled base window, in scale, row, column order.
// - Neighbour grouping (RK_RectGrouping, eps 0.2) when the threshold is
//   above 0, then clipping to the picture (empty rectangles dropped).
//
// The scales are searched in parallel on RK_WorkerPool; each scale's
// detections are kept apart and joined in scale order, so the result does
// not depend on the thread count. Working storage is kept between calls: a
// warmed-up evaluator does not allocate for a picture no larger than before.
// Thread safety: one search at a time per object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/RK_Cascade.h"
#include "detect/RK_LinearResize.h"
#include "detect/RK_RectGrouping.h"
#include "detect/rk_rect.h"

class RK_LbpCascadeEvaluator {
 public:
  // The neighbour grouping's eps.
  static constexpr double kGroupEps = 0.2;
  // A scale list longer than this (a step barely above 1) is refused.
  static constexpr int kMaxScales = 4096;

  // Takes a well-formed cascade (RK_Cascade::well_formed); false, and
  // empty, otherwise.
  bool load(const RK_Cascade& cascade);
  void clear();
  bool empty() const { return m_stages.empty(); }
  rk_size base_window() const { return m_window; }

  // Searches rows x cols pixels at `grey`, rows `stride` bytes apart, and
  // sets `found` (replaced). Nothing is found for an empty cascade, a step
  // not above 1, or a picture smaller than the base window. `threads` 0
  // means RK_WorkerPool::default_threads().
  void detect(const std::uint8_t* grey, std::ptrdiff_t stride, int rows, int cols, double scale_step,
              int min_neighbours, rk_size min_size, rk_size max_size, std::vector<rk_rect>& found, int threads = 0);

 private:
  struct Stage {
    int trees = 0;
    float threshold = 0.0f;
  };
  struct Node {
    int feature = 0;
    int left = 0;
    int right = 0;
  };
  struct Stump {
    int grid = 0;                 // where the feature's grid starts in the scale's grid list
    float leaf[2] = {0.0f, 0.0f};  // the sums' terms: code in the subset, and not
  };
  struct Scale {
    float factor = 0.0f;
    int cols = 0, rows = 0;  // the shrunk picture
    int step = 2;
    int x_end = 0, y_end = 0;  // window positions below these
    rk_size window;            // the base window at this scale
  };
  // Per-thread working storage.
  struct Scratch {
    RK_LinearResize resize;
    std::vector<std::uint8_t> row;
    std::vector<std::uint32_t> integral;
    std::vector<int> offsets;  // each feature's grid: corner offset, column step, row step
  };

  bool plan_scales(int rows, int cols, double scale_step, rk_size min_size, rk_size max_size);
  Scale scale_at(float factor, int rows, int cols) const;
  rk_size scaled_window(float factor) const;
  static double distance_from(rk_size window, rk_size min_size);
  static void search_task(void* self, int worker, int item);
  void reserve(Scratch& scratch, const Scale& largest) const;
  void search_scale(Scratch& scratch, const Scale& scale, std::vector<rk_rect>& out) const;
  void build_integral(Scratch& scratch, const Scale& scale) const;
  template <bool kStumps>
  void scan(const Scratch& scratch, const Scale& scale, std::vector<rk_rect>& out) const;
  // The stage that rejects the window at `p` (its top-left integral entry),
  // or -1 when every stage passes: for a cascade of stumps, and of trees.
  int stump_rejection(const std::uint32_t* p, const int* offsets) const;
  int tree_rejection(const std::uint32_t* p, const int* offsets) const;

  rk_size m_window;
  bool m_stumps = true;  // every tree a single node
  std::vector<Stage> m_stages;
  std::vector<int> m_node_counts;
  std::vector<Node> m_nodes;
  std::vector<Stump> m_stump_list;  // the nodes of a stump cascade
  int m_subset_words = 0;
  std::vector<std::int32_t> m_subsets;  // m_subset_words per node
  std::vector<float> m_leaves;
  std::vector<rk_cascade_rect> m_features;

  // The current search.
  const std::uint8_t* m_grey = nullptr;
  std::ptrdiff_t m_stride = 0;
  int m_rows = 0, m_cols = 0;
  std::vector<float> m_factors;  // every factor whose window fits the picture
  std::vector<Scale> m_scales;
  std::vector<std::vector<rk_rect>> m_found;  // per scale
  std::vector<Scratch> m_scratch;             // per worker
  std::vector<char> m_failed;                 // per worker: storage could not grow
  RK_RectGrouping m_grouping;
};
