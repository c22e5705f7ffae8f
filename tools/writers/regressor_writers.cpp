#include "tools/writers/regressor_writers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tools/writers/core_writers.h"
#include "tools/writers/numeric_writers.h"

namespace {

// An Array record (first index 0) of `n` values.
template <class T>
void WriteArray(RK_OutStream& out, const T* values, std::int32_t n) {
  out.write_value(static_cast<std::int64_t>(n));
  out.write_value(std::int64_t{0});
  out.write_value(static_cast<std::int64_t>(n) - 1);
  if (n > 0) out.write(values, sizeof(T) * static_cast<std::size_t>(n));
}

// Each value becomes the byte below it (restored as byte * (range / 255) +
// minimum, up to one step low). The landmark trainer moves its shapes with
// the stage as read back, so each stage learns from what the bytes restore;
// writing the nearest byte instead measured no better (models/README.md).
bool WriteCompactLeaf(RK_OutStream& out, const float* value, std::int32_t n) {
  const float minimum = n > 0 ? *std::min_element(value, value + n) : 0.0f;
  const float maximum = n > 0 ? *std::max_element(value, value + n) : 0.0f;
  const float range = maximum - minimum;
  if (!std::isfinite(range * 255.0f)) return false;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(n), 0);
  if (range > 0.0f) {
    for (std::int32_t i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>((value[i] - minimum) * 255.0f / range);
  }
  out.write_value(minimum);
  out.write_value(range);
  WriteArray(out, bytes.data(), n);
  return true;
}

bool WriteNode(RK_OutStream& out, const RK_Tree& tree, const RK_TreeNode& node, RK_TreeForm form) {
  out.write_value(static_cast<std::uint8_t>(node.is_leaf ? 1 : 0));
  if (form == RK_TreeForm::kFull) {
    out.write_value(node.tag);
  } else {
    out.write_value(static_cast<std::uint8_t>(node.tag));
  }
  if (!node.is_leaf) {
    out.write_value(node.threshold);
    out.write_value(node.feature);
    return true;
  }
  if (form == RK_TreeForm::kCompact) return WriteCompactLeaf(out, tree.leaf_value(node), tree.leaf_length());
  WriteArray(out, tree.leaf_value(node), tree.leaf_length());
  return true;
}

bool WriteTrees(RK_OutStream& out, const RK_List<RK_Tree>& trees, RK_TreeForm form) {
  out.write_value(trees.count());
  for (std::int32_t i = 0; i < trees.count(); ++i) {
    if (!rk_write(out, trees[i], form)) return false;
  }
  return true;
}

bool WriteCompactPairs(RK_OutStream& out, const RK_List<rk_coord>& pairs) {
  out.write_value(pairs.count());
  for (std::int32_t i = 0; i < pairs.count(); ++i) {
    for (std::int32_t index : {pairs[i].x, pairs[i].y}) {
      if (index < 0 || index > std::numeric_limits<std::uint16_t>::max()) return false;
      out.write_value(static_cast<std::uint16_t>(index));
    }
  }
  return true;
}

bool WriteCompactPairLists(RK_OutStream& out, const RK_List<RK_List<rk_coord>>& lists) {
  out.write_value(lists.count());
  for (std::int32_t i = 0; i < lists.count(); ++i) {
    if (!WriteCompactPairs(out, lists[i])) return false;
  }
  return true;
}

}  // namespace

bool rk_write(RK_OutStream& out, const RK_Tree& tree, RK_TreeForm form) {
  out.write_value(std::int32_t{1});
  for (std::int32_t value : tree.m_header) out.write_value(value);
  out.write_value(tree.m_further);
  out.write_value(tree.m_rescale);
  rk_write(out, tree.m_offset);
  rk_write(out, tree.m_scale);
  for (const RK_TreeNode& node : tree.nodes()) {
    if (!WriteNode(out, tree, node, form)) return false;
  }
  return true;
}

void rk_write(RK_OutStream& out, const RK_Fern& fern) {
  for (std::int32_t value : fern.m_header) out.write_value(value);
  rk_write(out, fern.m_thresholds);
  rk_write(out, fern.m_bins);
}

void rk_write(RK_OutStream& out, const RK_GBT& gbt) {
  out.write_value(std::int32_t{1});
  for (std::int32_t value : {gbt.m_num_trees, gbt.m_n_samples, gbt.m_n_build_samples, gbt.m_n_features, gbt.m_n_outputs,
                             gbt.m_max_depth, gbt.m_min_samples_split}) {
    out.write_value(value);
  }
  out.write_value(gbt.m_shrinkage);
  out.write_value(gbt.m_proportion);
  out.write_value(gbt.m_split_type);
  out.write_value(gbt.m_normalize);
  rk_write(out, gbt.m_scale_ref);
  rk_write(out, gbt.m_base);
  WriteTrees(out, gbt.m_trees, RK_TreeForm::kFull);
}

void rk_write(RK_OutStream& out, const RK_PDBF& pdbf) {
  out.write_value(std::int32_t{1});
  for (std::int32_t value : {pdbf.m_n_features, pdbf.m_sample_size, pdbf.m_n_outputs, pdbf.m_n_ferns}) out.write_value(value);
  out.write_value(pdbf.m_shrinkage);
  out.write_value(pdbf.m_single_coords);
  rk_write(out, pdbf.m_base);
  rk_write(out, pdbf.m_ferns);
  rk_write(out, pdbf.m_coords);
  rk_write(out, pdbf.m_fern_coords);
}

bool rk_write(RK_OutStream& out, const RK_PDBT& pdbt, std::int32_t version) {
  out.write_value(version);
  for (std::int32_t value : {pdbt.m_n_features, pdbt.m_sample_size, pdbt.m_n_outputs, pdbt.m_n_trees}) out.write_value(value);
  out.write_value(pdbt.m_shrinkage);
  out.write_value(pdbt.m_single_coords);
  for (std::int32_t value : {pdbt.m_max_depth, pdbt.m_min_samples_split, pdbt.m_split_type}) out.write_value(value);
  rk_write(out, pdbt.m_base);
  if (version < RK_PDBT::kCompactVersion) {
    WriteTrees(out, pdbt.m_trees, RK_TreeForm::kFull);
    rk_write(out, pdbt.m_coords);
    rk_write(out, pdbt.m_tree_coords);
    return true;
  }
  return WriteTrees(out, pdbt.m_trees, RK_TreeForm::kCompact) && WriteCompactPairs(out, pdbt.m_coords) &&
         WriteCompactPairLists(out, pdbt.m_tree_coords);
}

void rk_write(RK_OutStream& out, const RK_TreeRegressor& tree) {
  out.write_value(std::int32_t{1});
  for (std::int32_t value : {tree.m_n_outputs, tree.m_max_depth, tree.m_min_samples_split}) out.write_value(value);
  out.write_value(tree.m_proportion);
  out.write_value(tree.m_split_type);
  rk_write(out, tree.m_tree, RK_TreeForm::kFull);
}

void rk_write(RK_OutStream& out, const RK_LS& ls) {
  out.write_value(RK_LS::kVersion);
  out.write_value(ls.m_type);
  out.write_value(ls.m_normalize);
  for (std::int32_t value : {ls.m_n_features, ls.m_sample_size, ls.m_n_outputs}) out.write_value(value);
  rk_write(out, ls.m_coords);
  rk_write(out, ls.m_R);
  rk_write(out, ls.m_base);
}

bool rk_write_regressor(RK_OutStream& out, const RK_VectorRegressor& regressor) {
  out.write_value(regressor.type_code());
  switch (regressor.type_code()) {
    case RK_VectorRegressor::kGBT:
      rk_write(out, static_cast<const RK_GBT&>(regressor));
      return true;
    case RK_VectorRegressor::kPDBF:
      rk_write(out, static_cast<const RK_PDBF&>(regressor));
      return true;
    case RK_VectorRegressor::kPDBT:
      return rk_write(out, static_cast<const RK_PDBT&>(regressor));
    case RK_VectorRegressor::kTree:
      rk_write(out, static_cast<const RK_TreeRegressor&>(regressor));
      return true;
    case RK_VectorRegressor::kLS:
      rk_write(out, static_cast<const RK_LS&>(regressor));
      return true;
    default:
      return false;
  }
}
