// Network evaluation: one FastForwardPass of each compiled-in network on a
// fixed window of inputs in -1 .. 1 (the finder runs tens of thousands per
// picture), and the load-time cost of building a network with its weights.
// The "allocs" counter counts operator new calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/support/counting_new.h"
#include "detect/NeuralNet.h"

namespace {

void ForwardPass(benchmark::State& state, const char* key) {
  const std::unique_ptr<NeuralNet> net = LoadNetwork(key);
  if (!net || !LoadWeights(*net, key)) {
    state.SkipWithError("network did not load");
    return;
  }
  std::vector<float> inputs(static_cast<std::size_t>(net->input_count() - 1));
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pixel(-1.0f, 1.0f);
  for (float& v : inputs) v = pixel(rng);
  const long allocations_before = BenchAllocations();
  for (auto _ : state) {
    net->set_inputs(inputs.data());
    benchmark::DoNotOptimize(FastForwardPass(*net));
  }
  state.counters["allocs"] = static_cast<double>(BenchAllocations() - allocations_before);
  state.counters["links"] = net->connection_count();
  state.SetItemsProcessed(state.iterations());
}

void LoadWithWeights(benchmark::State& state, const char* key) {
  for (auto _ : state) {
    std::unique_ptr<NeuralNet> net = LoadNetwork(key);
    benchmark::DoNotOptimize(net && LoadWeights(*net, key));
  }
}

BENCHMARK_CAPTURE(ForwardPass, umec, "umec");
BENCHMARK_CAPTURE(ForwardPass, face17c, "face17c");
BENCHMARK_CAPTURE(ForwardPass, face18c, "face18c");
BENCHMARK_CAPTURE(ForwardPass, eye, "eye");
BENCHMARK_CAPTURE(LoadWithWeights, umec, "umec");
BENCHMARK_CAPTURE(LoadWithWeights, face17c, "face17c");
BENCHMARK_CAPTURE(LoadWithWeights, face18c, "face18c");
BENCHMARK_CAPTURE(LoadWithWeights, eye, "eye");

}  // namespace
