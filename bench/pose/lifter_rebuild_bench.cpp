// What a user pays at load for an old pose-lifter record: reading a lifter
// of 35 poses (first angle -30..30 in steps of 15, second -60..60 in steps
// of 20) on a grid head mesh of 40 by 40 cells (3,200 triangles, 1,681
// vertices), each pose the synthetic face's 96 landmarks on the mesh,
// stored at version 4 (tables and shapes read as they are), version 3 (the
// pose shapes built: a projection per landmark and pose) and version 1 (the
// barycentric tables rebuilt too: a triangulation and a point-in-triangle
// walk per vertex and pose). The builds' progress lines go to /dev/null
// while a benchmark runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/RK_InStream.h"
#include "pose/RK_PoseLifter.h"
#include "tests/pose/lifter_mesh_fixtures.h"
#include "tools/writers/pose_set_writers.h"

namespace {

constexpr std::int32_t kCells = 40;

// Standard output and error sent to /dev/null for the object's lifetime.
class QuietStreams {
 public:
  QuietStreams() : m_out(dup(1)), m_err(dup(2)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~QuietStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(m_out, 1);
    dup2(m_err, 2);
    close(m_out);
    close(m_err);
  }
  QuietStreams(const QuietStreams&) = delete;
  QuietStreams& operator=(const QuietStreams&) = delete;

 private:
  int m_out, m_err;
};

std::vector<RK_Vector3D> PoseGrid() {
  std::vector<RK_Vector3D> rotations;
  for (int x = -30; x <= 30; x += 15) {
    for (int y = -60; y <= 60; y += 20) rotations.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
  }
  return rotations;
}

// The lifter with every derived table a version-4 record stores, written
// at `version` (older records leave out what they lack).
std::vector<unsigned char> LifterRecord(std::int32_t version) {
  RK_PoseLifter lifter;
  lifter_mesh_fixture::FillOnMeshLifter(lifter, PoseGrid(), kCells);
  lifter.RebuildBarycentricTables();
  lifter.BuildTexturePolygonMap();
  lifter.BuildPoseShapes();
  RK_OutStream out;
  rk_write_lifter(out, lifter, version);
  return out.bytes();
}

void BM_ReadLifter(benchmark::State& state) {
  const QuietStreams quiet;
  const std::vector<unsigned char> record = LifterRecord(static_cast<std::int32_t>(state.range(0)));
  std::int64_t shape_values = 0;
  for (auto _ : state) {
    RK_PoseLifter lifter;
    RK_InStream in(record.data(), record.size());
    if (!lifter.Read(in) || lifter.PoseShapes().count() != lifter.rotations.count()) {
      state.SkipWithError("the record does not read");
      return;
    }
    shape_values = lifter.ReferenceShape().length();
    benchmark::DoNotOptimize(lifter.PoseShapes());
  }
  state.counters["poses"] = static_cast<double>(PoseGrid().size());
  state.counters["vertices"] = (kCells + 1) * (kCells + 1);
  state.counters["triangles"] = 2 * kCells * kCells;
  state.counters["shape_values"] = static_cast<double>(shape_values);
  state.counters["record_bytes"] = static_cast<double>(record.size());
}

}  // namespace

BENCHMARK(BM_ReadLifter)->ArgName("version")->Arg(4)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
