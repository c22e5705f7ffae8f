#include "tools/cascade_trainer/MbLbpCascade.h"

#include <algorithm>

#include "tools/cascade_trainer/MbLbpFeature.h"

namespace {

std::int32_t FeatureIndex(RK_Cascade& cascade, const rk_cascade_rect& r) {
  const auto same = [&](const rk_cascade_rect& f) {
    return f.x == r.x && f.y == r.y && f.width == r.width && f.height == r.height;
  };
  const auto found = std::find_if(cascade.features.begin(), cascade.features.end(), same);
  if (found != cascade.features.end()) return static_cast<std::int32_t>(found - cascade.features.begin());
  cascade.features.push_back(r);
  return static_cast<std::int32_t>(cascade.features.size() - 1);
}

bool InSubset(const RK_Cascade& cascade, std::size_t node, std::uint8_t code) {
  const std::int32_t word = cascade.subsets[node * static_cast<std::size_t>(cascade.subset_words()) + (code >> 5)];
  return (static_cast<std::uint32_t>(word) >> (code & 31)) & 1u;
}

}  // namespace

RK_Cascade EmptyCascade(int width, int height) {
  RK_Cascade c;
  c.window_width = c.evaluator_width = width;
  c.window_height = c.evaluator_height = height;
  return c;
}

void AppendStage(RK_Cascade& cascade, const TrainedStage& stage, const std::vector<rk_cascade_rect>& features) {
  rk_cascade_stage s;
  s.first = static_cast<std::int32_t>(cascade.node_counts.size());
  s.ntrees = static_cast<std::int32_t>(stage.trees.size());
  s.threshold = stage.threshold;
  cascade.stages.push_back(s);
  for (const CategoricalTree& tree : stage.trees) {
    cascade.node_counts.push_back(static_cast<std::int32_t>(tree.nodes.size()));
    if (tree.nodes.size() > 1) cascade.stump_based = 0;
    for (const CategoricalNode& n : tree.nodes) {
      rk_cascade_node node;
      node.feature = FeatureIndex(cascade, features[static_cast<std::size_t>(n.split.feature)]);
      node.left = n.left;
      node.right = n.right;
      cascade.nodes.push_back(node);
      for (const std::uint32_t word : n.split.subset) cascade.subsets.push_back(static_cast<std::int32_t>(word));
    }
    cascade.leaves.insert(cascade.leaves.end(), tree.leaves.begin(), tree.leaves.end());
  }
}

int EvaluateCascade(const RK_Cascade& cascade, const cv::Mat& integral, cv::Point origin) {
  std::size_t tree = 0, node_ofs = 0, leaf_ofs = 0;
  for (std::size_t si = 0; si < cascade.stages.size(); ++si) {
    double sum = 0;
    for (std::int32_t k = 0; k < cascade.stages[si].ntrees; ++k, ++tree) {
      std::int32_t idx = 0;
      do {
        const std::size_t node = node_ofs + static_cast<std::size_t>(idx);
        const rk_cascade_rect& f = cascade.features[static_cast<std::size_t>(cascade.nodes[node].feature)];
        idx = InSubset(cascade, node, MbLbpCode(integral, origin, f)) ? cascade.nodes[node].left
                                                                       : cascade.nodes[node].right;
      } while (idx > 0);
      sum += cascade.leaves[leaf_ofs + static_cast<std::size_t>(-static_cast<std::int64_t>(idx))];
      node_ofs += static_cast<std::size_t>(cascade.node_counts[tree]);
      leaf_ofs += static_cast<std::size_t>(cascade.node_counts[tree]) + 1;
    }
    if (sum < cascade.stages[si].threshold) return -static_cast<int>(si);
  }
  return 1;
}
