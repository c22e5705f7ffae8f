// RK_AnnoConverter::Convert as the engine runs it once per picture: the
// synthetic face's 50-point reduced shape, seen facing the camera and turned,
// converted into its 96-point output set in a 640 x 480 frame. The converter
// is read from its record, as the engine reads it. Each call starts from a
// fresh copy of the reduced shape, made with the timer paused and outside
// the allocation count; "allocs" counts operator new calls per Convert.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_count.h"
#include "core/RK_InStream.h"
#include "tests/fit/converter_fixtures.h"
#include "tools/writers/converter_writers.h"

namespace {

using namespace converter_fixture;

const RK_Vector2D kPictureFrame(640.0f, 480.0f);

bool ReadConverter(RK_AnnoConverter& converter) {
  RK_OutStream out;
  rk_write(out, *SyntheticConverter());
  RK_InStream in(out.bytes().data(), out.size());
  return converter.Read(in) == &in;
}

void RunConvert(benchmark::State& state, const RK_Vector3D& angles) {
  RK_AnnoConverter converter;
  const RK_AnnoModel2D reduced = ReducedPicture(angles);
  RK_AnnoModel2D model = reduced;
  if (!BenchCountsAllocations() || !ReadConverter(converter) || !converter.Convert(kPictureFrame, model)) {
    state.SkipWithError("the converter does not read or does not convert");
    return;
  }
  long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model = reduced;
    state.ResumeTiming();
    const long before = BenchAllocations();
    benchmark::DoNotOptimize(converter.Convert(kPictureFrame, model));
    allocations += BenchAllocations() - before;
  }
  state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["points"] = static_cast<double>(model.used_point_count());
}

void BM_ConvertFacing(benchmark::State& state) { RunConvert(state, RK_Vector3D(0.0f, 0.0f, 0.0f)); }
void BM_ConvertTurned(benchmark::State& state) { RunConvert(state, RK_Vector3D(25.0f, -10.0f, 0.0f)); }

}  // namespace

BENCHMARK(BM_ConvertFacing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertTurned)->Unit(benchmark::kMicrosecond);
