// The neural face finder: FindFaces on a 200 x 200 head crop (faces of 120
// to 198 pixels, as LocateEyes searches) and on an 80-row canonical face
// (36 to 60 pixels, as CheckHead searches) and on a 320 x 240 picture for
// faces of every size, with the compiled-in networks and with hand-made
// networks that accept every window; and the cost of building the default
// finder.
//
// Counters per search: "allocs" (operator new calls per search, after one
// warm-up search of the same size) and the windows each network saw. The
// finder keeps its search storage, so a search of a size it has seen before
// allocates nothing at all, however many windows it evaluates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/counting_new.h"
#include "detect/XFaceFinder.h"
#include "tests/finder/crafted_networks.h"

namespace {

// A face-like grey picture: a lit gradient, a brighter oval, two dark eyes,
// a mouth and pixel noise.
std::vector<unsigned char> Picture(std::int32_t width, std::int32_t height) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0.0, 6.0);
  std::vector<unsigned char> image(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height - 0.5;
      double value = 70.0 + 40.0 * u;
      if (u * u / 0.12 + v * v / 0.18 < 1.0) value += 80.0;
      for (const double ex : {-0.15, 0.15}) {
        if ((u - ex) * (u - ex) + (v + 0.08) * (v + 0.08) < 0.004) value -= 110.0;
      }
      if (std::fabs(u) < 0.12 && std::fabs(v - 0.22) < 0.025) value -= 70.0;
      value += noise(rng);
      image[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
  }
  return image;
}

void Search(benchmark::State& state, XFaceFinder& finder, std::int32_t width, std::int32_t height,
            std::int32_t min_size, std::int32_t max_size) {
  const std::vector<unsigned char> image = Picture(width, height);
  std::vector<XFaceRecord> faces;
  finder.FindFaces(width, height, image.data(), 0, width, 0, height, min_size, max_size, faces);  // warm-up
  const long before = BenchAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        finder.FindFaces(width, height, image.data(), 0, width, 0, height, min_size, max_size, faces));
  }
  const double searches = static_cast<double>(state.iterations());
  const double allocations = static_cast<double>(BenchAllocations() - before) / searches;
  const XSearchStats& s = finder.last_search_stats();
  state.counters["allocs"] = allocations;
  state.counters["umec"] = static_cast<double>(s.candidate_windows);
  state.counters["face17c"] = static_cast<double>(s.face17c_windows);
  state.counters["face18c"] = static_cast<double>(s.face18c_windows);
  state.counters["eye"] = static_cast<double>(s.eye_windows);
  state.counters["faces"] = static_cast<double>(faces.size());
}

XFaceFinder& CompiledIn() {
  static XFaceFinder finder;
  return finder;
}

XFaceFinder& AcceptingAll() {
  static std::unique_ptr<XFaceFinder> finder = AlwaysFinder(AlwaysNet(kEyeInputs));
  return *finder;
}

void HeadCrop200(benchmark::State& state) { Search(state, CompiledIn(), 200, 200, 120, 198); }
void Canonical80(benchmark::State& state) { Search(state, CompiledIn(), 80, 80, 36, 60); }
void Picture320x240(benchmark::State& state) { Search(state, CompiledIn(), 320, 240, 20, 240); }
void HeadCrop200AllAccepted(benchmark::State& state) { Search(state, AcceptingAll(), 200, 200, 120, 198); }
void Canonical80AllAccepted(benchmark::State& state) { Search(state, AcceptingAll(), 80, 80, 36, 60); }

void BuildDefaultFinder(benchmark::State& state) {
  const long before = BenchAllocations();
  for (auto _ : state) {
    XFaceFinder finder;
    benchmark::DoNotOptimize(finder.initialised());
  }
  state.counters["allocs"] = static_cast<double>(BenchAllocations() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(HeadCrop200)->Unit(benchmark::kMillisecond);
BENCHMARK(Canonical80)->Unit(benchmark::kMillisecond);
BENCHMARK(Picture320x240)->Unit(benchmark::kMillisecond);
BENCHMARK(HeadCrop200AllAccepted)->Unit(benchmark::kMillisecond);
BENCHMARK(Canonical80AllAccepted)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildDefaultFinder)->Unit(benchmark::kMillisecond);

}  // namespace
