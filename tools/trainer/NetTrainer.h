#pragma once
// NetTrainer: trains one TrainNet on a SampleSet by mini-batch gradient
// descent with Adam, the loss being the cross-entropy of p = (1 + output) / 2
// against the target's class (for a tanh output this makes the loss's
// derivative with respect to the output unit's sum simply output - target),
// each sample scaled by its weight.
//
// Determinism: the sample order of an epoch comes from the schedule's seed
// and the epoch number; a batch is cut into a fixed number of shards whose
// gradients are summed in shard order, whichever thread computed them. The
// same seed and sets give the same weights for any number of threads.
//
// Each epoch prints one line on the standard output: loss and accuracy on
// the training set (faces and non-faces apart) and, when given, on a check
// set that is never trained on; a progress bar runs on the standard error
// stream meanwhile. The trainer keeps the optimiser's moments between calls,
// so training can continue on a grown set (bootstrapping rounds).
// Thread safety: none; uses the pool for its own work only.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/trainer/SampleSet.h"
#include "tools/trainer/TrainNet.h"
#include "tools/trainer/WorkerPool.h"

struct TrainSchedule {
  int epochs = 10;
  std::size_t batch = 64;
  double rate = 1e-3;        // Adam step size in the first epoch
  double final_rate = 1e-4;  // in the last epoch (geometric in between)
  double weight_decay = 0;   // decoupled, per step, times the rate
  std::uint64_t seed = 1;
};

struct SetScore {
  double loss = 0;
  std::size_t positives = 0, negatives = 0;
  std::size_t positives_right = 0, negatives_right = 0;  // output > 0 for a positive, <= 0 for a negative

  double accuracy() const;
  double positive_rate() const;  // share of positives accepted
  double negative_rate() const;  // share of negatives rejected
};

class NetTrainer {
 public:
  NetTrainer(TrainNet& net, WorkerPool& pool);

  // Trains for the schedule's epochs; `check` may be null. `label` names the
  // network and stage in the progress bar and epoch lines.
  void train(const SampleSet& set, const SampleSet* check, const TrainSchedule& schedule, const std::string& label);

  // Loss and decisions over a set, without training.
  SetScore score(const SampleSet& set) const;

  // Outputs of every sample of a set, in order.
  std::vector<float> outputs(const SampleSet& set) const;

 private:
  static constexpr std::size_t kShards = 4;

  struct Shard {
    TrainPass pass;
    std::vector<float> inputs;
    std::vector<float> gradient;
    SetScore score;
  };

  void run_batch(const SampleSet& set, const std::vector<std::size_t>& order, std::size_t first, std::size_t count);
  void adam_step(std::size_t count, double rate, double weight_decay);

  TrainNet& m_net;
  WorkerPool& m_pool;
  std::vector<Shard> m_shards;
  std::vector<float> m_moment1, m_moment2;
  std::uint64_t m_steps = 0;
};

// Adds the loss and decision of one sample to a score.
void AddToScore(float output, float target, float weight, SetScore& score);
