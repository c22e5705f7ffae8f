// Dense linear algebra at the sizes the library meets: the (n + 3)-square
// thin-plate-spline system of the annotation converter's warp (53 for 50
// control points), decomposed by LU and inverted column by column; SVD and
// symmetric eigen decompositions at that size and at a PCA-like 200; and
// the float matrix product.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/RK_LUD.h"
#include "core/RK_Matrix.h"
#include "core/RK_SVD.h"
#include "core/RK_SymEigen.h"

namespace {

RK_Matrix RandomMatrix(int rows, int cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  RK_Matrix m(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) m[r][c] = uniform(rng);
  return m;
}

RK_Matrix RandomSymmetric(int n, unsigned seed) {
  RK_Matrix m = RandomMatrix(n, n, seed);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < r; ++c) m[c][r] = m[r][c];
  return m;
}

// The thin-plate-spline system over n - 3 random control points in a
// 640 by 480 picture: kernel t·ln t of squared distances, affine border.
RK_Matrix ThinPlateSystem(int n) {
  const int points = n - 3;
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> x(0.0f, 640.0f), y(0.0f, 480.0f);
  RK_Matrix px(points, 2);
  for (int i = 0; i < points; ++i) {
    px[i][0] = x(rng);
    px[i][1] = y(rng);
  }
  RK_Matrix l(n, n);
  for (int i = 0; i < points; ++i) {
    for (int j = 0; j < points; ++j) {
      const float dx = px[i][0] - px[j][0], dy = px[i][1] - px[j][1];
      const float t = dx * dx + dy * dy;
      l[i][j] = i == j || t < 1.1920929e-7f ? 0.0f : t * std::log(t);
    }
    l[i][points] = l[points][i] = 1.0f;
    l[i][points + 1] = l[points + 1][i] = px[i][0];
    l[i][points + 2] = l[points + 2][i] = px[i][1];
  }
  return l;
}

void BM_LUDecomposeThinPlate(benchmark::State& state) {
  const RK_Matrix a = ThinPlateSystem(static_cast<int>(state.range(0)));
  RK_LUD lud;
  for (auto _ : state) benchmark::DoNotOptimize(lud.Decompose(a));
}
BENCHMARK(BM_LUDecomposeThinPlate)->Arg(53);

void BM_LUDecomposeRandom(benchmark::State& state) {
  const RK_Matrix a = RandomMatrix(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), 1);
  RK_LUD lud;
  for (auto _ : state) benchmark::DoNotOptimize(lud.Decompose(a));
}
BENCHMARK(BM_LUDecomposeRandom)->Arg(53);

// What the warp does per direction: one decomposition, then n solves
// against the unit vectors.
void BM_LUInvertThinPlate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RK_Matrix a = ThinPlateSystem(n);
  RK_LUD lud;
  RK_Vector column(n);
  for (auto _ : state) {
    lud.Decompose(a);
    for (int i = 0; i < n; ++i) {
      column.fill(0.0f);
      column[i] = 1.0f;
      lud.Solve(column, column);
      benchmark::DoNotOptimize(column.block());
    }
  }
}
BENCHMARK(BM_LUInvertThinPlate)->Arg(53);

void BM_SVD(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RK_Matrix a = RandomMatrix(n, n, 2);
  RK_SVD svd;
  for (auto _ : state) benchmark::DoNotOptimize(svd.Decompose(a));
}
BENCHMARK(BM_SVD)->Arg(53)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SVDThinPlate(benchmark::State& state) {
  const RK_Matrix a = ThinPlateSystem(static_cast<int>(state.range(0)));
  RK_SVD svd;
  for (auto _ : state) benchmark::DoNotOptimize(svd.Decompose(a));
}
BENCHMARK(BM_SVDThinPlate)->Arg(53)->Unit(benchmark::kMicrosecond);

void BM_SymEigen(benchmark::State& state) {
  const RK_Matrix a = RandomSymmetric(static_cast<int>(state.range(0)), 3);
  RK_SymEigen eigen;
  for (auto _ : state) benchmark::DoNotOptimize(eigen.Compute(a));
}
BENCHMARK(BM_SymEigen)->Arg(53)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_MatrixProduct(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RK_Matrix a = RandomMatrix(n, n, 4), b = RandomMatrix(n, n, 5);
  for (auto _ : state) {
    RK_Matrix p = a * b;
    benchmark::DoNotOptimize(p.block());
  }
}
BENCHMARK(BM_MatrixProduct)->Arg(53);

}  // namespace
