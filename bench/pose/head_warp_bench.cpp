// WarpHead as the head check runs it: the canonical face image of an
// 80 x 64 raster (one sample per pixel, 5120 samples) read from a 640 x 480
// grey picture through a fitted face of about 260 x 290 pixels, facing the
// camera and turned 45 degrees (which mirrors one half). The head-check
// model is read from its record, as the engine reads it. "allocs_per_call"
// counts operator new calls per call once the scratch vectors and the
// output have their sizes; it must stay 0.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/support/counting_new.h"
#include "core/RK_InStream.h"
#include "pose/head_warp.h"
#include "tests/pose/head_check_fixtures.h"
#include "tools/writers/head_check_writers.h"

namespace {

constexpr std::int32_t kRasterRows = 80;
constexpr std::int32_t kRasterCols = 64;
constexpr std::int32_t kPictureRows = 480;
constexpr std::int32_t kPictureCols = 640;

// The fixture's model over the bench raster, through its record.
void ReadHeadCheckMesh(RK_AutoMesh& mesh) {
  RK_AutoMesh built;
  BuildHeadCheckMesh(built, kRasterRows, kRasterCols);
  RK_OutStream out;
  rk_write(out, built);
  RK_InStream in(out.bytes().data(), out.size());
  mesh.Read(in);
}

void RunWarpHead(benchmark::State& state, float yaw) {
  RK_AutoMesh mesh;
  ReadHeadCheckMesh(mesh);
  const RK_Array2D<unsigned char> picture = PatternedPicture(kPictureRows, kPictureCols);
  RK_AnnoModel2D fitted = FittedFace({{{0.3f, 0.2f}, {0.7f, 0.22f}, {0.72f, 0.8f}, {0.28f, 0.78f}}});
  const RK_Vector3D rotation(0.0f, yaw, 0.0f);
  RK_Array2D<unsigned char> face;
  if (!BenchCountsAllocations() || mesh.texture_models.count() != 1 ||
      !WarpHead(mesh, picture, fitted, rotation, face)) {  // also sizes the scratch and the output
    state.SkipWithError("the head-check model does not warp");
    return;
  }
  const long before = BenchAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(WarpHead(mesh, picture, fitted, rotation, face));
    benchmark::DoNotOptimize(face.block());
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(BenchAllocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kRasterRows * kRasterCols);
}

void BM_WarpHeadFacing(benchmark::State& state) { RunWarpHead(state, 0.0f); }
void BM_WarpHeadTurned(benchmark::State& state) { RunWarpHead(state, 45.0f); }

}  // namespace

BENCHMARK(BM_WarpHeadFacing);
BENCHMARK(BM_WarpHeadTurned);
