// The pose index as the pipeline asks it once per picture: 15 stored poses
// over a 96-point reference shape, a fitted face of 96 used points on a
// 640 x 480 picture. "allocs_per_call" counts operator new calls per
// PoseIndex (the flat vector and the similarity fit's small members).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "bench/support/allocation_count.h"
#include "core/RK_List.h"
#include "core/RK_Vector.h"
#include "fit/RK_AnnoModel2D.h"
#include "pose/RK_PoseLifter.h"

namespace {

constexpr std::int32_t kPoints = 96;
constexpr std::int32_t kPoses = 15;
const RK_Vector2D kPicture(640.0f, 480.0f);

// Points on an ellipse with some noise, in pixels of the frontal frame.
RK_Vector NoisyOutline(std::mt19937& rng, float noise) {
  std::uniform_real_distribution<float> jitter(-noise, noise);
  RK_Vector shape(2 * kPoints);
  for (std::int32_t p = 0; p < kPoints; ++p) {
    const float angle = 6.2831853f * static_cast<float>(p) / kPoints;
    shape[2 * p] = 256.0f + 120.0f * std::cos(angle) + jitter(rng);
    shape[2 * p + 1] = 256.0f + 160.0f * std::sin(angle) + jitter(rng);
  }
  return shape;
}

RK_PoseLifter FifteenPoses(std::mt19937& rng) {
  RK_PoseLifter lifter;
  RK_List<RK_Vector> shapes;
  for (std::int32_t k = 0; k < kPoses; ++k) {
    shapes.append(NoisyOutline(rng, 12.0f));
    lifter.rotations.append(RK_Vector3D(0.0f, 10.0f * static_cast<float>(k - kPoses / 2), 0.0f));
  }
  lifter.SetShapes(shapes, NoisyOutline(rng, 0.0f), RK_List<RK_Vector>(), RK_Vector());
  return lifter;
}

// Pose 5 scaled by 0.8 and shifted, as fractions of the picture.
RK_AnnoModel2D FittedFace(const RK_PoseLifter& lifter) {
  RK_AnnoModel2D fitted;
  RK_Annotation2D& face = fitted.append_slot();
  const RK_Vector& pose = lifter.PoseShapes()[5];
  for (std::int32_t p = 0; p < kPoints; ++p) {
    face.append(RK_Vector2D((0.8f * pose[2 * p] + 40.0f) / kPicture.x, (0.8f * pose[2 * p + 1] + 10.0f) / kPicture.y));
  }
  return fitted;
}

void BM_PoseIndex(benchmark::State& state) {
  std::mt19937 rng(11);
  const RK_PoseLifter lifter = FifteenPoses(rng);
  const RK_AnnoModel2D fitted = FittedFace(lifter);
  if (!BenchCountsAllocations() || lifter.PoseIndex(kPicture, fitted) != 5) {
    state.SkipWithError("allocation counter missing or wrong pose found");
    return;
  }
  const long before = BenchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(lifter.PoseIndex(kPicture, fitted));
  state.counters["allocs_per_call"] =
      static_cast<double>(BenchAllocations() - before) / static_cast<double>(state.iterations());
  state.counters["poses"] = kPoses;
  state.counters["points"] = kPoints;
}

}  // namespace

BENCHMARK(BM_PoseIndex)->Unit(benchmark::kMicrosecond);
