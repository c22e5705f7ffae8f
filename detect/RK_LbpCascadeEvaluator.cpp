#include "detect/RK_LbpCascadeEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detect/RK_WorkerPool.h"

namespace {

// Rounding half to even, as the reference detector rounds its positions and
// sizes (float arithmetic stays float).
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }
int round_even(float v) { return static_cast<int>(std::nearbyint(v)); }

// Each feature's grid in a scale's integral: the offset of its top-left
// corner from the window's, the step between grid columns (the cell width)
// and between grid rows (the cell height times the integral's width).
constexpr int kGridInts = 3;

// Each worker keeps an integral of the largest scale. Beyond this many bytes
// of integrals in all, fewer workers search (at least one), so that a huge
// picture searched from small heads costs one integral's memory, not one
// per core.
constexpr std::size_t kIntegralBudget = std::size_t{256} << 20;

int workers_within_budget(int workers, std::size_t integral_bytes) {
  const std::size_t affordable = std::max<std::size_t>(1, kIntegralBudget / std::max<std::size_t>(1, integral_bytes));
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers), affordable));
}

// The 8-bit LBP code of a feature's 3x3 cells: each outer cell's sum
// compared with the centre's (not below: bit set), clockwise from the top
// left cell as bit 7. `p` is the window's top-left integral entry.
inline int lbp_code(const std::uint32_t* p, const int* grid) {
  const std::uint32_t* r0 = p + grid[0];
  const int dx = grid[1], dy = grid[2];
  const std::uint32_t* r1 = r0 + dy;
  const std::uint32_t* r2 = r1 + dy;
  const std::uint32_t* r3 = r2 + dy;
  const std::uint32_t a0 = r0[0], a1 = r0[dx], a2 = r0[2 * dx], a3 = r0[3 * dx];
  const std::uint32_t b0 = r1[0], b1 = r1[dx], b2 = r1[2 * dx], b3 = r1[3 * dx];
  const std::uint32_t c0 = r2[0], c1 = r2[dx], c2 = r2[2 * dx], c3 = r2[3 * dx];
  const std::uint32_t d0 = r3[0], d1 = r3[dx], d2 = r3[2 * dx], d3 = r3[3 * dx];
  // Sums are below 2^31, so the wrapped unsigned differences read as ints.
  auto cell = [](std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br) {
    return static_cast<std::int32_t>(tl - tr - bl + br);
  };
  const std::int32_t centre = cell(b1, b2, c1, c2);
  return (cell(a0, a1, b0, b1) >= centre) << 7 | (cell(a1, a2, b1, b2) >= centre) << 6 |
         (cell(a2, a3, b2, b3) >= centre) << 5 | (cell(b2, b3, c2, c3) >= centre) << 4 |
         (cell(c2, c3, d2, d3) >= centre) << 3 | (cell(c1, c2, d1, d2) >= centre) << 2 |
         (cell(c0, c1, d0, d1) >= centre) << 1 | (cell(b0, b1, c0, c1) >= centre);
}

inline bool in_subset(const std::int32_t* subset, int code) {
  return (static_cast<std::uint32_t>(subset[code >> 5]) >> (code & 31)) & 1u;
}

}  // namespace

void RK_LbpCascadeEvaluator::clear() {
  m_window = rk_size();
  m_stumps = true;
  m_subset_words = 0;
  m_stages.clear();
  m_node_counts.clear();
  m_nodes.clear();
  m_stump_list.clear();
  m_subsets.clear();
  m_leaves.clear();
  m_features.clear();
}

bool RK_LbpCascadeEvaluator::load(const RK_Cascade& cascade) {
  clear();
  if (!cascade.well_formed()) return false;
  m_window = rk_size{cascade.window_width, cascade.window_height};
  for (const rk_cascade_stage& s : cascade.stages) m_stages.push_back(Stage{s.ntrees, s.threshold});
  m_node_counts = cascade.node_counts;
  m_stumps = std::all_of(m_node_counts.begin(), m_node_counts.end(), [](int n) { return n == 1; });
  for (const rk_cascade_node& n : cascade.nodes) m_nodes.push_back(Node{n.feature, n.left, n.right});
  if (m_stumps) {
    // A stump's first leaf is taken when the code is in its subset, whatever
    // its branches say, as the reference detector evaluates single-node trees.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
      m_stump_list.push_back(Stump{kGridInts * m_nodes[i].feature, {cascade.leaves[2 * i], cascade.leaves[2 * i + 1]}});
    }
  }
  m_subset_words = static_cast<int>(cascade.subset_words());
  m_subsets = cascade.subsets;
  m_leaves = cascade.leaves;
  m_features = cascade.features;
  return true;
}

int RK_LbpCascadeEvaluator::stump_rejection(const std::uint32_t* p, const int* offsets) const {
  const Stump* stump = m_stump_list.data();
  const std::int32_t* subset = m_subsets.data();
  const int words = m_subset_words;
  const int stages = static_cast<int>(m_stages.size());
  for (int si = 0; si < stages; ++si) {
    const Stage& stage = m_stages[si];
    double sum = 0.0;
    for (int t = 0; t < stage.trees; ++t, ++stump, subset += words) {
      sum += stump->leaf[!in_subset(subset, lbp_code(p, offsets + stump->grid))];
    }
    if (sum < stage.threshold) return si;
  }
  return -1;
}

int RK_LbpCascadeEvaluator::tree_rejection(const std::uint32_t* p, const int* offsets) const {
  const std::int32_t* subsets = m_subsets.data();
  const float* leaves = m_leaves.data();
  const Node* nodes = m_nodes.data();
  const int* counts = m_node_counts.data();
  const int stages = static_cast<int>(m_stages.size());
  const int words = m_subset_words;
  for (int si = 0; si < stages; ++si) {
    const Stage& stage = m_stages[si];
    double sum = 0.0;
    for (int t = 0; t < stage.trees; ++t) {
      const int count = *counts++;
      int idx = 0;
      do {
        const Node& node = nodes[idx];
        const int code = lbp_code(p, offsets + kGridInts * node.feature);
        idx = in_subset(subsets + idx * words, code) ? node.left : node.right;
      } while (idx > 0);
      sum += leaves[-idx];
      nodes += count;
      subsets += count * words;
      leaves += count + 1;
    }
    if (sum < stage.threshold) return si;
  }
  return -1;
}

RK_LbpCascadeEvaluator::Scale RK_LbpCascadeEvaluator::scale_at(float factor, int rows, int cols) const {
  Scale s;
  s.factor = factor;
  s.window = scaled_window(factor);
  s.cols = round_even(static_cast<float>(cols) / factor);
  s.rows = round_even(static_cast<float>(rows) / factor);
  s.step = factor >= 2.0f ? 1 : 2;
  s.x_end = std::max(s.cols + 1 - m_window.width, 0);
  s.y_end = std::max(s.rows + 1 - m_window.height, 0);
  return s;
}

rk_size RK_LbpCascadeEvaluator::scaled_window(float factor) const {
  return rk_size{round_even(static_cast<float>(m_window.width) * factor),
                 round_even(static_cast<float>(m_window.height) * factor)};
}

// The squared distance of a window from the minimum size, in wrapping
// 32-bit integer arithmetic as the reference detector computes it.
double RK_LbpCascadeEvaluator::distance_from(rk_size window, rk_size min_size) {
  const auto dw = static_cast<std::uint32_t>(min_size.width) - static_cast<std::uint32_t>(window.width);
  const auto dh = static_cast<std::uint32_t>(min_size.height) - static_cast<std::uint32_t>(window.height);
  return static_cast<double>(static_cast<std::int32_t>(dw * dw + dh * dh));
}

bool RK_LbpCascadeEvaluator::plan_scales(int rows, int cols, double scale_step, rk_size min_size, rk_size max_size) {
  m_scales.clear();
  m_factors.clear();
  const int w0 = m_window.width, h0 = m_window.height;
  if (!(scale_step > 1.0) || rows < h0 || cols < w0) return false;
  if (max_size.width == 0 || max_size.height == 0) max_size = rk_size{cols, rows};
  // Every factor whose window fits the picture...
  for (double factor = 1.0;; factor *= scale_step) {
    if (!(w0 * factor <= cols + 1.0 && h0 * factor <= rows + 1.0)) break;
    if (round_even(w0 * factor) > cols || round_even(h0 * factor) > rows) break;
    if (m_factors.size() >= static_cast<std::size_t>(kMaxScales)) return false;
    m_factors.push_back(static_cast<float>(factor));
  }
  // ... then those within the limits, up to the first above the maximum.
  for (const float factor : m_factors) {
    const rk_size window = scaled_window(factor);
    if (window.width > max_size.width || window.height > max_size.height) break;
    if (window.width < min_size.width || window.height < min_size.height) continue;
    m_scales.push_back(scale_at(factor, rows, cols));
  }
  // With none within the limits the reference detector searches the one
  // scale whose window lies nearest the minimum size (the first of equals).
  if (m_scales.empty() && !m_factors.empty()) {
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < m_factors.size(); ++i) {
      if (distance_from(scaled_window(m_factors[nearest]), min_size) >
          distance_from(scaled_window(m_factors[i]), min_size)) {
        nearest = i;
      }
    }
    m_scales.push_back(scale_at(m_factors[nearest], rows, cols));
  }
  if (m_scales.empty()) return false;
  // The reference detector splits each scale's rows into stripes, as many as
  // the first scale has 32-column blocks, each a whole number of steps high;
  // rows past the last stripe are never searched.
  const int stripes = (m_scales.front().x_end + 31) / 32;
  if (stripes <= 0) return false;
  for (Scale& s : m_scales) {
    const int stripe = std::max((s.y_end / s.step + stripes - 1) / stripes, 1) * s.step;
    s.y_end = static_cast<int>(std::min<long long>(static_cast<long long>(stripes) * stripe, s.y_end));
  }
  return true;
}

void RK_LbpCascadeEvaluator::reserve(Scratch& scratch, const Scale& largest) const {
  scratch.resize.reserve(largest.cols, largest.rows);
  scratch.row.reserve(static_cast<std::size_t>(largest.cols));
  scratch.integral.reserve(static_cast<std::size_t>(largest.cols + 1) * (largest.rows + 1));
  scratch.offsets.reserve(kGridInts * m_features.size());
}

void RK_LbpCascadeEvaluator::build_integral(Scratch& scratch, const Scale& scale) const {
  const int width = scale.cols + 1;
  scratch.integral.resize(static_cast<std::size_t>(width) * (scale.rows + 1));
  scratch.row.resize(static_cast<std::size_t>(scale.cols));
  std::uint32_t* above = scratch.integral.data();
  std::memset(above, 0, sizeof(std::uint32_t) * width);
  const bool same_size = scale.cols == m_cols && scale.rows == m_rows;
  if (!same_size) scratch.resize.plan(m_cols, m_rows, scale.cols, scale.rows);
  for (int r = 0; r < scale.rows; ++r) {
    const std::uint8_t* pixels = m_grey + r * m_stride;
    if (!same_size) {
      scratch.resize.row(m_grey, m_stride, r, scratch.row.data());
      pixels = scratch.row.data();
    }
    std::uint32_t* out = above + width;
    out[0] = 0;
    std::uint32_t run = 0;
    for (int c = 0; c < scale.cols; ++c) {
      run += pixels[c];
      out[c + 1] = above[c + 1] + run;
    }
    above = out;
  }
}

template <bool kStumps>
void RK_LbpCascadeEvaluator::scan(const Scratch& scratch, const Scale& scale, std::vector<rk_rect>& out) const {
  const int width = scale.cols + 1;
  const std::uint32_t* integral = scratch.integral.data();
  const int* offsets = scratch.offsets.data();
  for (int y = 0; y < scale.y_end; y += scale.step) {
    const std::uint32_t* row = integral + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < scale.x_end; x += scale.step) {
      const int stage = kStumps ? stump_rejection(row + x, offsets) : tree_rejection(row + x, offsets);
      if (stage < 0) {
        out.push_back(rk_rect{round_even(static_cast<float>(x) * scale.factor),
                              round_even(static_cast<float>(y) * scale.factor), scale.window.width,
                              scale.window.height});
      } else if (stage == 0) {
        x += scale.step;
      }
    }
  }
}

void RK_LbpCascadeEvaluator::search_scale(Scratch& scratch, const Scale& scale, std::vector<rk_rect>& out) const {
  out.clear();
  build_integral(scratch, scale);
  const int width = scale.cols + 1;
  scratch.offsets.resize(kGridInts * m_features.size());
  for (std::size_t f = 0; f < m_features.size(); ++f) {
    const rk_cascade_rect& r = m_features[f];
    int* grid = scratch.offsets.data() + kGridInts * f;
    grid[0] = r.y * width + r.x;
    grid[1] = r.width;
    grid[2] = r.height * width;
  }
  if (m_stumps) {
    scan<true>(scratch, scale, out);
  } else {
    scan<false>(scratch, scale, out);
  }
}

void RK_LbpCascadeEvaluator::search_task(void* self, int worker, int item) {
  auto& e = *static_cast<RK_LbpCascadeEvaluator*>(self);
  try {
    e.search_scale(e.m_scratch[worker], e.m_scales[item], e.m_found[item]);
  } catch (...) {
    e.m_failed[worker] = 1;
  }
}

void RK_LbpCascadeEvaluator::detect(const std::uint8_t* grey, std::ptrdiff_t stride, int rows, int cols,
                                    double scale_step, int min_neighbours, rk_size min_size, rk_size max_size,
                                    std::vector<rk_rect>& found, int threads) {
  found.clear();
  if (empty() || !grey || !plan_scales(rows, cols, scale_step, min_size, max_size)) return;
  m_grey = grey;
  m_stride = stride;
  m_rows = rows;
  m_cols = cols;
  const Scale& largest = m_scales.front();
  const int workers = workers_within_budget(
      std::min(threads > 0 ? threads : RK_WorkerPool::default_threads(), RK_WorkerPool::kMaxThreads),
      sizeof(std::uint32_t) * static_cast<std::size_t>(largest.cols + 1) * (largest.rows + 1));
  if (static_cast<int>(m_scratch.size()) < workers) m_scratch.resize(static_cast<std::size_t>(workers));
  if (m_found.size() < m_scales.size()) m_found.resize(m_scales.size());
  // Any worker may get the largest scale (the first): each is made ready for
  // it here, so that the search itself allocates only for new detections.
  for (int w = 0; w < workers; ++w) reserve(m_scratch[w], largest);
  m_failed.assign(m_scratch.size(), 0);
  RK_WorkerPool::shared().run(workers, static_cast<int>(m_scales.size()), &search_task, this);
  m_grey = nullptr;
  if (std::find(m_failed.begin(), m_failed.end(), 1) != m_failed.end()) return;
  for (std::size_t i = 0; i < m_scales.size(); ++i) found.insert(found.end(), m_found[i].begin(), m_found[i].end());
  m_grouping.group(found, min_neighbours, kGroupEps);
  const rk_rect picture{0, 0, cols, rows};
  std::size_t kept = 0;
  for (const rk_rect& r : found) {
    const rk_rect clipped = rk_intersect(r, picture);
    if (clipped.width > 0 && clipped.height > 0) found[kept++] = clipped;
  }
  found.resize(kept);
}
