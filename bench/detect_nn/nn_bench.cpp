// Network evaluation: one FastForwardPass of each compiled-in network on a
// fixed window of inputs in -1 .. 1 (the finder runs tens of thousands per
// picture), and the load-time cost of building a network with its weights.
// The "allocs" counter counts operator new calls inside the timed loop.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "detect/NeuralNet.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The counting operator new hands out malloc blocks, so its deletes free them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
  const long allocations_before = g_allocations.load();
  for (auto _ : state) {
    net->set_inputs(inputs.data());
    benchmark::DoNotOptimize(FastForwardPass(*net));
  }
  state.counters["allocs"] = static_cast<double>(g_allocations.load() - allocations_before);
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
