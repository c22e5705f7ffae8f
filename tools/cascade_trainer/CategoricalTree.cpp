/*
 * Grows a tree by recursion and looks up the leaf a sample reaches. FitTree makes the root;
 * add_node and branch then call each other, add_node storing a split and branch deciding whether a
 * side becomes a node or a leaf, with one level fewer each time. Both append to the same tree, so
 * the order of the calls fixes the numbering that response follows.
 */
#include "tools/cascade_trainer/CategoricalTree.h"

namespace {

// The samples whose code is in the split's subset, and the others.
struct Parts {
  SampleList in, out;
};

Parts Partition(const FeatureTable& table, const CategoricalSplit& split, const SampleList& samples) {
  const std::uint8_t* codes = table.codes(static_cast<std::size_t>(split.feature));
  Parts p;
  for (const std::uint32_t s : samples) (split.contains(codes[s]) ? p.in : p.out).push_back(s);
  return p;
}

class TreeGrower {
 public:
  TreeGrower(const FeatureTable& table, const std::vector<char>& positive, const std::vector<double>& weights,
             WorkerPool& pool, CategoricalTree& tree)
      : m_table(table), m_positive(positive), m_weights(weights), m_pool(pool), m_tree(tree) {}

  // Adds a node of `stump` whose sides hold `parts`, with up to `levels`
  // levels below it; its index.
  std::int32_t add_node(const CategoricalStump& stump, const Parts& parts, int levels) {
    const auto index = static_cast<std::int32_t>(m_tree.nodes.size());
    // Stored before its sides are grown, so that the root is node 0 and a parent comes before its
    // children.
    m_tree.nodes.push_back({stump.split});
    const std::int32_t left = branch(parts.in, stump.left, levels);
    const std::int32_t right = branch(parts.out, stump.right, levels);
    // Set through the index: growing the sides may reallocate `nodes`, which would leave a
    // reference to this node dangling.
    m_tree.nodes[static_cast<std::size_t>(index)].left = left;
    m_tree.nodes[static_cast<std::size_t>(index)].right = right;
    return index;
  }

 private:
  // The branch of a side holding `side`, whose mean response is `value`.
  std::int32_t branch(const SampleList& side, float value, int levels) {
    if (levels > 0 && !side.empty()) {
      const CategoricalStump stump = FindBestStump(m_table, m_positive, m_weights, side, m_pool);
      const Parts parts = Partition(m_table, stump.split, side);
      if (!parts.in.empty() && !parts.out.empty()) return add_node(stump, parts, levels - 1);
    }
    m_tree.leaves.push_back(value);
    // Leaf 0 gives branch 0, which cannot be confused with the root, since no branch leads back to
    // it. At depth 2 with only the left side split further, the root's branches are 1 and -2, and
    // those of node 1 are 0 and -1.
    return -static_cast<std::int32_t>(m_tree.leaves.size() - 1);
  }

  const FeatureTable& m_table;
  const std::vector<char>& m_positive;
  const std::vector<double>& m_weights;
  WorkerPool& m_pool;
  CategoricalTree& m_tree;
};

}  // namespace

float CategoricalTree::response(const FeatureTable& table, std::size_t sample) const {
  std::int32_t idx = 0;
  // The test comes last because index 0 means the root on entry but leaf 0 afterwards.
  do {
    const CategoricalNode& node = nodes[static_cast<std::size_t>(idx)];
    idx = node.split.contains(table.codes(static_cast<std::size_t>(node.split.feature))[sample]) ? node.left
                                                                                                 : node.right;
  } while (idx > 0);
  return leaves[static_cast<std::size_t>(-idx)];
}

CategoricalTree FitTree(const FeatureTable& table, const std::vector<char>& positive,
                        const std::vector<double>& weights, int depth, WorkerPool& pool) {
  const SampleList all = AllSamples(table.samples());
  const CategoricalStump root = FindBestStump(table, positive, weights, all, pool);
  CategoricalTree tree;
  // The root is added even when it does not part the samples, so the tree has at least one node;
  // an empty side becomes a leaf.
  TreeGrower(table, positive, weights, pool, tree).add_node(root, Partition(table, root.split, all), depth - 1);
  return tree;
}
