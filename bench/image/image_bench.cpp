// Pixel-access costs on a 640 x 480 picture: bilinear sampling (every pixel
// position shifted off the centres), grey conversion, grey and colour
// resampling and Gaussian smoothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "image/RK_Bilinear.h"
#include "image/RK_Image.h"
#include "image/grey_image.h"

namespace {

constexpr std::int32_t kRows = 480;
constexpr std::int32_t kCols = 640;

const RK_Image& Picture() {
  static const RK_Image picture = [] {
    RK_Image image(kRows, kCols);
    std::mt19937 rng(7);
    for (std::uint32_t k = 0; k < image.count(); ++k) image.block()[k] = RK_Colour::from_u32(static_cast<std::uint32_t>(rng()));
    return image;
  }();
  return picture;
}

const RK_Array2D<unsigned char>& GreyPicture() {
  static const RK_Array2D<unsigned char> grey = [] {
    RK_Array2D<unsigned char> g;
    ToGrey(Picture(), g);
    return g;
  }();
  return grey;
}

template <class T>
void SampleEveryPixel(benchmark::State& state, const RK_Array2D<T>& image) {
  RK_Bilinear<T> sampler(image);
  for (auto _ : state) {
    for (std::int32_t r = 0; r < kRows; ++r) {
      const float y = static_cast<float>(r) + 0.61f;
      for (std::int32_t c = 0; c < kCols; ++c) benchmark::DoNotOptimize(sampler.Sample(static_cast<float>(c) + 0.37f, y));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_BilinearGrey(benchmark::State& state) { SampleEveryPixel(state, GreyPicture()); }
void BM_BilinearColour(benchmark::State& state) { SampleEveryPixel<RK_Colour>(state, Picture()); }

void BM_ToGrey(benchmark::State& state) {
  RK_Array2D<unsigned char> grey;
  for (auto _ : state) {
    ToGrey(Picture(), grey);
    benchmark::DoNotOptimize(grey.block());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

// ResampleGrey to rows x cols from the 640 x 480 grey picture (the copy it
// starts from is not timed).
void BM_ResampleGrey(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const auto cols = static_cast<std::int32_t>(state.range(1));
  RK_Array2D<unsigned char> grey;
  for (auto _ : state) {
    state.PauseTiming();
    grey = GreyPicture();
    state.ResumeTiming();
    ResampleGrey(grey, rows, cols);
    benchmark::DoNotOptimize(grey.block());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}

// GaussianBlur(sigma = range(0) / 100, half-width range(1)) in place.
void BM_GaussianBlur(benchmark::State& state) {
  const float sigma = static_cast<float>(state.range(0)) / 100.0f;
  const auto half_width = static_cast<std::int32_t>(state.range(1));
  RK_Image image(Picture());
  for (auto _ : state) {
    image.GaussianBlur(sigma, half_width);
    benchmark::DoNotOptimize(image.block());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

// Colour Resample to rows x cols with smoothing on.
void BM_ResampleColour(benchmark::State& state) {
  const auto rows = static_cast<std::int32_t>(state.range(0));
  const auto cols = static_cast<std::int32_t>(state.range(1));
  RK_Image image;
  for (auto _ : state) {
    state.PauseTiming();
    image = Picture();
    state.ResumeTiming();
    image.Resample(rows, cols, true);
    benchmark::DoNotOptimize(image.block());
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}

}  // namespace

BENCHMARK(BM_BilinearGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleGrey)->Args({240, 320})->Args({600, 800})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlur)->Args({25, 1})->Args({100, 3})->Args({300, 9})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleColour)->Args({240, 320})->Args({600, 800})->Unit(benchmark::kMillisecond);
