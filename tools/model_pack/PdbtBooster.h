#pragma once
// PdbtBooster: gradient boosting (squared loss) of an RK_PDBT on raw sample
// vectors, as the fitting stages and the fit-error model use it.
// - base: the mean target; each tree fits the residual left by the base and
//   the trees before it, and enters the sum times the shrinkage;
// - every tree has its own list of `pairs` random sample pairs: its
//   pixel-difference features (m_single_coords clear); with sample
//   positions and a locality, a pair whose samples lie d apart is kept with
//   probability exp(-d / locality), so near pairs (which measure local
//   contrast, less shaken by light and pose) are drawn more often; with a
//   pair pool, both samples of a pair come from it;
// - every node takes the best of `candidates` random tests (a pair of the
//   tree's list, and as threshold that pair's difference on a random sample
//   of the node) by the drop of the squared residual; trees are grown to the
//   full depth (an empty node becomes a split whose sides are zero leaves);
// - a leaf holds the mean residual of its samples.
// Deterministic given the seed: the random draws are made on the calling
// thread, the pool's threads score candidates into fixed places, and the
// best is chosen in candidate order. Thread safety: none.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Vector2D.h"
#include "fit/RK_PDBT.h"
#include "tools/model_pack/RowTable.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/WorkerPool.h"

struct BoostSettings {
  int trees = 200;
  int depth = 4;
  int pairs = 32;       // features per tree
  int candidates = 20;  // tests tried per node
  float shrinkage = 0.1f;
  // Where each input sample lies, in the units of `locality`; pairs are
  // drawn uniformly when locality is 0 or the positions do not match the
  // inputs.
  std::vector<RK_Vector2D> sample_positions;
  float locality = 0.0f;
  // The input samples the pairs are drawn from; all of them when empty.
  std::vector<std::int32_t> pair_pool;
};

// The boosted model of `targets` (one row per row of `inputs`); `progress`
// (may be null) advances once per tree. Null when there are no rows, the
// tables disagree, the inputs (or a pair pool that is not empty) hold fewer
// than two samples, or the pool names a sample the inputs lack.
std::unique_ptr<RK_PDBT> BoostPdbt(const RowTable& inputs, const RowTable& targets, const BoostSettings& settings,
                                   std::uint64_t seed, WorkerPool& pool, Progress* progress);
