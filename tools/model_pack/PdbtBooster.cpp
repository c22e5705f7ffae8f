/*
 * Fits a sum of regression trees with vector outputs by least-squares boosting. The model starts
 * from the mean target, and each tree is then grown on the residuals the earlier ones left. For
 * each tree the grower draws feature pairs, splits all nodes level by level, averages the
 * residuals in the leaves, stores the tree and takes its shrunk output off the residual table,
 * which is the state that links one tree to the next. Random numbers are drawn on the calling
 * thread from one generator and only the scoring runs on the pool, so the result does not depend
 * on thread timing.
 */
#include "tools/model_pack/PdbtBooster.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tools/model_pack/UnitRandom.h"

namespace {

using Rng = std::mt19937_64;

// Needs n > 0, since a modulo by zero is undefined. Taking the raw engine output gives the same
// sequence with every standard library, which std::uniform_int_distribution does not promise.
std::size_t Draw(Rng& rng, std::size_t n) { return static_cast<std::size_t>(rng() % n); }

// A node's test: a sample goes left when its feature `pair` is below the
// threshold (the tree walk goes left when the threshold is greater).
struct Test {
  // Column of the tree's own feature table, so an index into its pair list and not into the input
  // row.
  int pair = 0;
  float threshold = 0.0f;
};

// A node being grown: its samples are order[begin, end).
struct GrowNode {
  std::size_t begin = 0;
  std::size_t end = 0;
  Test test;
  std::size_t size() const { return end - begin; }
};

// Draws of a pair before the last one is kept whatever its distance (a
// locality far below every distance would otherwise never end the draw).
constexpr int kMaxPairAttempts = 10000;

// One tree grown on the current residuals.
class TreeGrower {
 public:
  // Keeps references only: all four arguments must outlive the grower, and `residuals` is changed
  // by each Grow.
  TreeGrower(const RowTable& inputs, RowTable& residuals, const BoostSettings& settings, WorkerPool& pool)
      : m_inputs(inputs), m_residuals(residuals), m_settings(settings), m_pool(pool) {}

  // Grows the tree with its pair list, stores it in `tree` and `pairs`, and
  // takes its shrunk result off the residuals.
  void Grow(Rng& rng, RK_Tree& tree, rk_pair_list& pairs) {
    // The order matters: thresholds are read from the features, and the residuals may change only
    // once the splits and leaf means have been taken from them.
    DrawPairs(rng, pairs);
    ComputeFeatures(pairs);
    m_order.resize(m_inputs.rows());
    for (std::size_t s = 0; s < m_order.size(); ++s) m_order[s] = s;
    m_levels.assign(1, std::vector<GrowNode>{GrowNode{0, m_order.size(), Test{}}});
    for (int level = 0; level < m_settings.depth; ++level) SplitLevel(rng);
    ComputeLeaves();
    Emit(tree, 0, 0);
    UpdateResiduals();
  }

 private:
  void DrawPairs(Rng& rng, rk_pair_list& pairs) {
    const std::vector<std::int32_t>& pool = m_settings.pair_pool;
    // An empty pool stands for all input columns.
    const std::size_t n = pool.empty() ? static_cast<std::size_t>(m_inputs.cols()) : pool.size();
    const auto sample = [&](std::size_t i) { return pool.empty() ? static_cast<std::int32_t>(i) : pool[i]; };
    pairs.clear();
    for (int j = 0; j < m_settings.pairs; ++j) {
      rk_coord pair;
      for (int attempt = 0; attempt < kMaxPairAttempts; ++attempt) {
        const std::size_t a = Draw(rng, n);
        pair.x = sample(a);
        // The offset from a is 1 to n - 1, so the second place always differs from the first. With
        // n = 5, a = 3 and a draw of 2 it is (3 + 1 + 2) % 5 = 1.
        pair.y = sample((a + 1 + Draw(rng, n - 1)) % n);
        if (KeepPair(rng, pair)) break;
      }
      pairs.append(pair);
    }
  }

  // Without a positive locality, or when the positions do not match the input columns one to one,
  // every pair passes and no random number is used up. Otherwise the chance falls with distance:
  // about 0.37 at one locality, 0.14 at two.
  bool KeepPair(Rng& rng, const rk_coord& pair) const {
    const std::vector<RK_Vector2D>& at = m_settings.sample_positions;
    if (m_settings.locality <= 0.0f || at.size() != static_cast<std::size_t>(m_inputs.cols())) return true;
    const RK_Vector2D& a = at[static_cast<std::size_t>(pair.x)];
    const RK_Vector2D& b = at[static_cast<std::size_t>(pair.y)];
    const double d = std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
    return UnitRandom(rng) < std::exp(-d / m_settings.locality);
  }

  // The features as RK_PDBT computes them: input[a] - input[b].
  void ComputeFeatures(const rk_pair_list& pairs) {
    m_features = RowTable(m_inputs.rows(), m_settings.pairs);
    for (std::size_t s = 0; s < m_inputs.rows(); ++s) {
      const float* in = m_inputs.row(s);
      float* f = m_features.row(s);
      for (int j = 0; j < m_settings.pairs; ++j) f[j] = in[pairs[j].x] - in[pairs[j].y];
    }
  }

  bool GoesLeft(std::size_t sample, const Test& test) const {
    // Strictly below: a sample equal to the threshold goes right. As thresholds are feature values
    // of the node's own samples, the sample that supplied one lands right, while the left side may
    // be empty.
    return m_features.row(sample)[test.pair] < test.threshold;
  }

  // Sum of the residual rows of order[begin, end) into `sum`.
  void SumResiduals(std::size_t begin, std::size_t end, const Test* test, std::vector<double>& sum) const {
    // With a test only the samples going left are added; with null the whole range is.
    const int m = m_residuals.cols();
    sum.assign(static_cast<std::size_t>(m), 0.0);
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t s = m_order[i];
      if (test && !GoesLeft(s, *test)) continue;
      const float* r = m_residuals.row(s);
      for (int k = 0; k < m; ++k) sum[static_cast<std::size_t>(k)] += r[k];
    }
  }

  static double SquaredLength(const std::vector<double>& v) {
    double total = 0.0;
    for (double x : v) total += x * x;
    return total;
  }

  // The drop of the squared residual a test gives, up to a constant of the node.
  double Score(const GrowNode& node, const std::vector<double>& total, const Test& test) const {
    // Splitting leaves the node's squared residuals minus |L|²/nL + |R|²/nR, so the largest score
    // is the best split. For residuals 1, 1, -1, -1, separating the signs gives 4/2 + 4/2 = 4;
    // cutting off only the first gives 1 + 1/3.
    std::vector<double> left;
    SumResiduals(node.begin, node.end, &test, left);
    std::size_t n_left = 0;
    for (std::size_t i = node.begin; i < node.end; ++i) n_left += GoesLeft(m_order[i], test) ? 1 : 0;
    const std::size_t n_right = node.size() - n_left;
    double score = 0.0;
    if (n_left > 0) score += SquaredLength(left) / static_cast<double>(n_left);
    if (n_right > 0) {
      // The right sum is the node's total less the left sum, which saves a second pass; `total`
      // must therefore cover exactly this node's range.
      for (std::size_t k = 0; k < left.size(); ++k) left[k] = total[k] - left[k];
      score += SquaredLength(left) / static_cast<double>(n_right);
    }
    return score;
  }

  void SplitLevel(Rng& rng) {
    // A reference into m_levels, which the push_back at the end may invalidate; the children are
    // collected apart and added last for that reason.
    std::vector<GrowNode>& nodes = m_levels.back();
    // 1. Candidate tests, drawn in node order on this thread.
    const std::size_t per_node = static_cast<std::size_t>(m_settings.candidates);
    std::vector<Test> tests(nodes.size() * per_node);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      for (std::size_t c = 0; c < per_node; ++c) {
        Test& t = tests[n * per_node + c];
        // An empty node keeps the default test and draws nothing, as Draw cannot take a size of
        // zero.
        if (nodes[n].size() == 0) continue;
        t.pair = static_cast<int>(Draw(rng, static_cast<std::size_t>(m_settings.pairs)));
        t.threshold = m_features.row(m_order[nodes[n].begin + Draw(rng, nodes[n].size())])[t.pair];
      }
    }
    // 2. Their scores, in parallel into fixed places.
    std::vector<std::vector<double>> totals(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) SumResiduals(nodes[n].begin, nodes[n].end, nullptr, totals[n]);
    std::vector<double> scores(tests.size(), 0.0);
    // Workers only read the shared tables and each writes its own score slot, so no lock is
    // needed.
    m_pool.run(tests.size(), [&](std::size_t i) {
      const std::size_t n = i / per_node;
      if (nodes[n].size() > 0) scores[i] = Score(nodes[n], totals[n], tests[i]);
    });
    // 3. The best test of each node (the first on ties), and its children.
    std::vector<GrowNode> children;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      std::size_t best = n * per_node;
      for (std::size_t c = 1; c < per_node; ++c) {
        if (scores[n * per_node + c] > scores[best]) best = n * per_node + c;
      }
      nodes[n].test = tests[best];
      const Test test = nodes[n].test;
      // Samples move only inside this node's range, so the other nodes' ranges stay valid. The
      // stable form fixes the order within each side, on which later threshold draws by position
      // depend.
      const auto middle = std::stable_partition(
          m_order.begin() + static_cast<std::ptrdiff_t>(nodes[n].begin),
          m_order.begin() + static_cast<std::ptrdiff_t>(nodes[n].end), [&](std::size_t s) { return GoesLeft(s, test); });
      const std::size_t split = static_cast<std::size_t>(middle - m_order.begin());
      // Left then right, for empty nodes too, so the children of node i sit at 2i and 2i + 1 of
      // the next level. A range [0, 10) split at 4 gives [0, 4) and [4, 10).
      children.push_back(GrowNode{nodes[n].begin, split, Test{}});
      children.push_back(GrowNode{split, nodes[n].end, Test{}});
    }
    m_levels.push_back(std::move(children));
  }

  // The mean residual of each leaf (zero for an empty one).
  void ComputeLeaves() {
    const std::vector<GrowNode>& leaves = m_levels.back();
    const int m = m_residuals.cols();
    m_leaves = RowTable(leaves.size(), m);
    std::vector<double> sum;
    for (std::size_t l = 0; l < leaves.size(); ++l) {
      if (leaves[l].size() == 0) continue;
      SumResiduals(leaves[l].begin, leaves[l].end, nullptr, sum);
      for (int k = 0; k < m; ++k) {
        m_leaves.row(l)[k] = static_cast<float>(sum[static_cast<std::size_t>(k)] / static_cast<double>(leaves[l].size()));
      }
    }
  }

  // Pre-order: node, left subtree, right subtree.
  void Emit(RK_Tree& tree, int level, std::size_t index) const {
    // Leaves are stored unshrunk; the factor goes into the model separately. At depth 2 the order
    // is root, left node, leaves 0 and 1, right node, leaves 2 and 3.
    if (level == m_settings.depth) {
      tree.AddLeaf(m_leaves.row(index), m_leaves.cols(), 0);
      return;
    }
    const Test& test = m_levels[static_cast<std::size_t>(level)][index].test;
    tree.AddSplit(test.threshold, test.pair, 0);
    Emit(tree, level + 1, 2 * index);
    Emit(tree, level + 1, 2 * index + 1);
  }

  // The final ranges of m_order already tell which leaf each sample reached, so no tree walk is
  // needed. A residual of 2.0 in a leaf of mean 1.5 with shrinkage 0.1 becomes 1.85.
  void UpdateResiduals() {
    const std::vector<GrowNode>& leaves = m_levels.back();
    const int m = m_residuals.cols();
    for (std::size_t l = 0; l < leaves.size(); ++l) {
      const float* value = m_leaves.row(l);
      for (std::size_t i = leaves[l].begin; i < leaves[l].end; ++i) {
        float* r = m_residuals.row(m_order[i]);
        for (int k = 0; k < m; ++k) r[k] -= m_settings.shrinkage * value[k];
      }
    }
  }

  const RowTable& m_inputs;
  RowTable& m_residuals;
  const BoostSettings& m_settings;
  WorkerPool& m_pool;
  RowTable m_features;
  RowTable m_leaves;
  std::vector<std::size_t> m_order;
  // Level k holds 2^k nodes; the last level holds the leaves, whose tests stay unused.
  std::vector<std::vector<GrowNode>> m_levels;
};

// The mean target row, and the residuals left by it.
RK_Vector BaseAndResiduals(const RowTable& targets, RowTable& residuals) {
  const int m = targets.cols();
  // Summed in double to limit rounding over many rows; the division below needs at least one row,
  // which BoostPdbt checks.
  std::vector<double> sum(static_cast<std::size_t>(m), 0.0);
  for (std::size_t s = 0; s < targets.rows(); ++s) {
    for (int k = 0; k < m; ++k) sum[static_cast<std::size_t>(k)] += targets.row(s)[k];
  }
  RK_Vector base(m);
  for (int k = 0; k < m; ++k) base[k] = static_cast<float>(sum[static_cast<std::size_t>(k)] / static_cast<double>(targets.rows()));
  residuals = targets;
  for (std::size_t s = 0; s < residuals.rows(); ++s) {
    for (int k = 0; k < m; ++k) residuals.row(s)[k] -= base[k];
  }
  return base;
}

void SetParameters(const RowTable& inputs, const RowTable& targets, const BoostSettings& settings, RK_PDBT& model) {
  // The trees' features are the pair differences, so this is the pair count; the input width goes
  // into m_sample_size.
  model.m_n_features = settings.pairs;
  model.m_sample_size = inputs.cols();
  model.m_n_outputs = targets.cols();
  model.m_n_trees = settings.trees;
  model.m_shrinkage = settings.shrinkage;
  model.m_single_coords = false;
  model.m_max_depth = settings.depth;
  model.m_min_samples_split = 2;
  model.m_split_type = 0;
}

bool PoolFits(const std::vector<std::int32_t>& pool, int samples) {
  if (pool.empty()) return true;
  // A pair needs two places to draw from, and the entries index input rows unchecked later.
  if (pool.size() < 2) return false;
  return std::all_of(pool.begin(), pool.end(), [&](std::int32_t j) { return j >= 0 && j < samples; });
}

}  // namespace

std::unique_ptr<RK_PDBT> BoostPdbt(const RowTable& inputs, const RowTable& targets, const BoostSettings& settings,
                                   std::uint64_t seed, WorkerPool& pool, Progress* progress) {
  // The negated comparison also refuses a NaN locality. Zero trees are allowed and give a model of
  // the mean alone.
  if (inputs.rows() == 0 || inputs.rows() != targets.rows() || inputs.cols() < 2 || targets.cols() < 1 ||
      settings.depth < 1 || settings.pairs < 1 || settings.candidates < 1 || !(settings.locality >= 0.0f) ||
      !PoolFits(settings.pair_pool, inputs.cols())) {
    return nullptr;
  }
  auto model = std::make_unique<RK_PDBT>();
  SetParameters(inputs, targets, settings, *model);
  RowTable residuals;
  model->m_base = BaseAndResiduals(targets, residuals);
  Rng rng(seed);
  TreeGrower grower(inputs, residuals, settings, pool);
  for (int t = 0; t < settings.trees; ++t) {
    // Both lists grow by one slot per round, so tree t and its pair list share an index.
    grower.Grow(rng, model->m_trees.append_slot(), model->m_tree_coords.append_slot());
    if (progress) progress->advance();
  }
  return model;
}
