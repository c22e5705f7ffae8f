#pragma once
// The cascade's stage loop. Each stage trains on the positives that the
// cascade so far still passes and on negatives freshly mined with it from
// the face-free pictures, until the stage count is reached, the cascade
// passes no more than the overall false-alarm target of the randomly drawn
// windows, or too few negatives can be found. After every stage the cascade
// is written through the record writer to the output file, so a run that
// stops can be resumed from it: a stage's negatives and training depend only
// on the seed, the stage's index and the cascade before it, so a resumed run
// writes the same bytes as one that never stopped.
//
// One line per stage goes to the standard output. Thread safety: as
// WorkerPool.

#include <cstdint>
#include <string>
#include <vector>

#include "detect/RK_Cascade.h"
#include "tools/cascade_trainer/FacefreeScenes.h"
#include "tools/cascade_trainer/FeatureTable.h"
#include "tools/cascade_trainer/NegativeMiner.h"
#include "tools/cascade_trainer/StageTrainer.h"
#include "tools/trainer/WorkerPool.h"

struct CascadeSettings {
  int stages = 20;
  double target_false_alarm = 1e-6;  // of the whole cascade, on randomly drawn windows
  StageTargets stage;
  std::size_t negatives = 10000;  // per stage
  MiningSettings mining;
  std::uint64_t seed = 1;
  std::string out;  // the record file ("" writes nothing)
};

struct StageReport {
  int stage = 0;
  std::size_t positives = 0, negatives = 0;
  double cascade_false_alarm = 0;  // share of random windows the cascade before the stage passed
  MiningCounts mining;
  TrainedStage trained;
};

// Continues training `cascade` (empty, or read back from an earlier run) with
// the base window of `positives`. False, with the reason in `error`, when
// the output file cannot be written.
bool TrainCascade(const WindowStore& positives, const std::vector<FacefreeScene>& scenes,
                  const CascadeSettings& settings, RK_Cascade& cascade, std::vector<StageReport>& reports,
                  WorkerPool& pool, std::string& error);

// Reads a cascade record file written by an earlier run; false when absent
// or not a well-formed cascade of a width x height window.
bool ReadCascadeFile(const std::string& path, int width, int height, RK_Cascade& cascade);
