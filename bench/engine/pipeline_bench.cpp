// The whole path a host pays for: PV_ProcessImage on a 640x480 photograph
// without fine detail (intake, head search, eye placement), and the intake
// alone on a picture with no head-sized window. "allocs_per_call" counts
// operator new calls per picture after a first call (fine_detail_bench.cpp
// reports the same for fine detail).

#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "OsprelKTR.h"
#include "bench/support/counting_new.h"
#include "bench/support/host_photo.h"

namespace {

void BM_ProcessImageNoFineDetail(benchmark::State& state) {
  const cv::Mat picture = cv::imread(BenchPhotoPath(), cv::IMREAD_COLOR);
  if (!BenchLibraryReady() || picture.empty() || !BenchCountsAllocations()) {
    state.SkipWithError("model pack or photo missing");
    return;
  }
  int result = PV_ProcessImage(picture.rows, picture.cols, picture.data, 0, 0);
  const long before = BenchAllocations();
  for (auto _ : state) {
    result = PV_ProcessImage(picture.rows, picture.cols, picture.data, 0, 0);
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(BenchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["result"] = result;
}
BENCHMARK(BM_ProcessImageNoFineDetail)->Unit(benchmark::kMillisecond);

// A 4-row picture: intake (with the buffer probe) and a refused search window.
void BM_IntakeOnly(benchmark::State& state) {
  const std::vector<unsigned char> picture(4 * 640 * 3, 100);
  BenchLibraryReady();
  for (auto _ : state) benchmark::DoNotOptimize(PV_ProcessImage(4, 640, picture.data(), 0, 0));
}
BENCHMARK(BM_IntakeOnly)->Unit(benchmark::kMicrosecond);

// Intake of a full 640x480 picture whose search finds no head (a flat grey
// picture): the cost of the copy and the probe next to the search.
void BM_FlatPicture(benchmark::State& state) {
  const std::vector<unsigned char> picture(480 * 640 * 3, 100);
  BenchLibraryReady();
  for (auto _ : state) benchmark::DoNotOptimize(PV_ProcessImage(480, 640, picture.data(), 0, 0));
}
BENCHMARK(BM_FlatPicture)->Unit(benchmark::kMillisecond);

}  // namespace
