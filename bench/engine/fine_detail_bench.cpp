// PV_ProcessImage with fine detail on the 640x480 photograph: with the
// model pack's trained KTR.data (head search, eyes, the trained landmark
// fit, conversion, pose and head check: what a host gets), and with the
// synthetic KTR.data the build writes (tests/synthetic): one whose head
// check accepts the astronaut (return 1) and one whose head check refuses
// (return 0, after fitting, conversion and pose all ran). Each runs in its
// own copy of the library, so that its engine loads its own data file.
// "allocs_per_call" counts operator new calls per picture after a first
// call has sized the engine's working images and lists.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "bench/support/allocation_count.h"
#include "tests/host/host_library.h"

namespace {

const std::string kModels = std::string(OSPREL_BINARY_DIR) + "/models";
const std::string kPacks = std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/";
const std::string kPhoto = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg";

void RunFineDetail(benchmark::State& state, const std::string& pack, int expected) {
  const cv::Mat picture = cv::imread(kPhoto, cv::IMREAD_COLOR);
  HostLibrary lib;
  if (picture.empty() || lib.Initialize(pack.c_str(), 1) != 1) {
    state.SkipWithError("KTR.data or photo missing");
    return;
  }
  int result = lib.ProcessImage(picture.rows, picture.cols, picture.data, 0, 0);
  if (!BenchCountsAllocations() || result != expected) {
    state.SkipWithError("the first picture did not give the pack's outcome");
    return;
  }
  const long before = BenchAllocations();
  for (auto _ : state) {
    result = lib.ProcessImage(picture.rows, picture.cols, picture.data, 0, 0);
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(BenchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["result"] = result;
}

void BM_ProcessImageFineDetailTrained(benchmark::State& state) { RunFineDetail(state, kModels, 1); }
void BM_ProcessImageFineDetailAccepted(benchmark::State& state) { RunFineDetail(state, kPacks + "accepts", 1); }
void BM_ProcessImageFineDetailRefused(benchmark::State& state) { RunFineDetail(state, kPacks + "refuses", 0); }

}  // namespace

BENCHMARK(BM_ProcessImageFineDetailTrained)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessImageFineDetailAccepted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessImageFineDetailRefused)->Unit(benchmark::kMillisecond);
