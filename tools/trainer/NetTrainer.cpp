#include "tools/trainer/NetTrainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "tools/trainer/Progress.h"
#include "tools/trainer/TrainRandom.h"

double SetScore::accuracy() const {
  const std::size_t n = positives + negatives;
  return n ? static_cast<double>(positives_right + negatives_right) / static_cast<double>(n) : 0.0;
}
double SetScore::positive_rate() const {
  return positives ? static_cast<double>(positives_right) / static_cast<double>(positives) : 0.0;
}
double SetScore::negative_rate() const {
  return negatives ? static_cast<double>(negatives_right) / static_cast<double>(negatives) : 0.0;
}

void AddToScore(float output, float target, float weight, SetScore& score) {
  const double p = std::clamp((1.0 + output) / 2.0, 1e-7, 1.0 - 1e-7);
  const double t = (1.0 + target) / 2.0;
  score.loss += weight * -(t * std::log(p) + (1.0 - t) * std::log(1.0 - p));
  if (target > 0) {
    ++score.positives;
    score.positives_right += output > 0 ? 1 : 0;
  } else {
    ++score.negatives;
    score.negatives_right += output <= 0 ? 1 : 0;
  }
}

namespace {

void merge(const SetScore& from, SetScore& into) {
  into.loss += from.loss;
  into.positives += from.positives;
  into.negatives += from.negatives;
  into.positives_right += from.positives_right;
  into.negatives_right += from.negatives_right;
}

std::string score_text(const SetScore& s) {
  char text[160];
  const std::size_t n = s.positives + s.negatives;
  std::snprintf(text, sizeof text, "loss %.4f accuracy %.2f%% (positives %.2f%%, negatives %.2f%%)",
                n ? s.loss / static_cast<double>(n) : 0.0, 100 * s.accuracy(), 100 * s.positive_rate(),
                100 * s.negative_rate());
  return text;
}

std::vector<std::size_t> shuffled(std::size_t n, std::uint64_t seed) {
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  TrainRandom random(seed);
  for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);
  return order;
}

}  // namespace

NetTrainer::NetTrainer(TrainNet& net, WorkerPool& pool) : m_net(net), m_pool(pool), m_shards(kShards) {
  for (Shard& s : m_shards) {
    s.pass = net.make_pass();
    s.inputs.assign(static_cast<std::size_t>(net.input_count()), 0.0f);
    s.gradient.assign(net.weight_count(), 0.0f);
  }
  m_moment1.assign(net.weight_count(), 0.0f);
  m_moment2.assign(net.weight_count(), 0.0f);
}

void NetTrainer::run_batch(const SampleSet& set, const std::vector<std::size_t>& order, std::size_t first,
                           std::size_t count) {
  m_pool.run(kShards, [&](std::size_t s) {
    Shard& shard = m_shards[s];
    std::fill(shard.gradient.begin(), shard.gradient.end(), 0.0f);
    shard.score = SetScore{};
    for (std::size_t k = first + s * count / kShards; k < first + (s + 1) * count / kShards; ++k) {
      const std::size_t i = order[k];
      set.inputs(i, shard.inputs.data());
      const float output = m_net.forward(shard.inputs.data(), shard.pass);
      const float target = set.target(i), weight = set.weight(i);
      AddToScore(output, target, weight, shard.score);
      m_net.backward(weight * (output - target), shard.pass, shard.gradient.data());
    }
  });
}

void NetTrainer::adam_step(std::size_t count, double rate, double weight_decay) {
  constexpr double kBeta1 = 0.9, kBeta2 = 0.999, kEpsilon = 1e-8;
  ++m_steps;
  const double correction1 = 1.0 - std::pow(kBeta1, static_cast<double>(m_steps));
  const double correction2 = 1.0 - std::pow(kBeta2, static_cast<double>(m_steps));
  float* w = m_net.weight_data();
  for (std::size_t k = 0; k < m_net.weight_count(); ++k) {
    double g = 0;
    for (const Shard& s : m_shards) g += s.gradient[k];
    g /= static_cast<double>(count);
    m_moment1[k] = static_cast<float>(kBeta1 * m_moment1[k] + (1 - kBeta1) * g);
    m_moment2[k] = static_cast<float>(kBeta2 * m_moment2[k] + (1 - kBeta2) * g * g);
    const double step = (m_moment1[k] / correction1) / (std::sqrt(m_moment2[k] / correction2) + kEpsilon);
    w[k] = static_cast<float>(w[k] - rate * (step + weight_decay * w[k]));
  }
}

void NetTrainer::train(const SampleSet& set, const SampleSet* check, const TrainSchedule& schedule,
                       const std::string& label) {
  const std::size_t n = set.size();
  if (n == 0) return;
  for (int epoch = 0; epoch < schedule.epochs; ++epoch) {
    const auto start = std::chrono::steady_clock::now();
    const double rate = schedule.epochs > 1 ? schedule.rate * std::pow(schedule.final_rate / schedule.rate,
                                                                        epoch / (schedule.epochs - 1.0))
                                            : schedule.rate;
    const std::vector<std::size_t> order = shuffled(n, TrainRandom::derive(schedule.seed, 0x5EED, epoch));
    char bar_label[96];
    std::snprintf(bar_label, sizeof bar_label, "%s epoch %d/%d", label.c_str(), epoch + 1, schedule.epochs);
    Progress progress(bar_label, n);
    SetScore epoch_score;
    for (std::size_t first = 0; first < n; first += schedule.batch) {
      const std::size_t count = std::min(schedule.batch, n - first);
      run_batch(set, order, first, count);
      adam_step(count, rate, schedule.weight_decay);
      for (const Shard& s : m_shards) merge(s.score, epoch_score);
      progress.advance(count);
    }
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s epoch %d/%d: rate %.2g, train %s", label.c_str(), epoch + 1, schedule.epochs, rate,
                score_text(epoch_score).c_str());
    if (check != nullptr) std::printf(" | check %s", score_text(score(*check)).c_str());
    std::printf(" [%.1fs]\n", seconds);
    std::fflush(stdout);
  }
}

std::vector<float> NetTrainer::outputs(const SampleSet& set) const {
  std::vector<float> out(set.size());
  const std::size_t n = set.size();
  m_pool.run(kShards, [&](std::size_t s) {
    TrainPass pass = m_net.make_pass();
    std::vector<float> inputs(static_cast<std::size_t>(m_net.input_count()));
    for (std::size_t i = s * n / kShards; i < (s + 1) * n / kShards; ++i) {
      set.inputs(i, inputs.data());
      out[i] = m_net.forward(inputs.data(), pass);
    }
  });
  return out;
}

SetScore NetTrainer::score(const SampleSet& set) const {
  const std::vector<float> out = outputs(set);
  SetScore total;
  for (std::size_t i = 0; i < out.size(); ++i) AddToScore(out[i], set.target(i), set.weight(i), total);
  return total;
}
