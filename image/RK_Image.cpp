#include "image/RK_Image.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "core/rk_round.h"
#include "image/RK_Bilinear.h"

namespace {

const char* const kComment = "Osprel colour image";

// Deflate never expands data by more than 1032 to 1 (a 258-byte match in two
// bits), so a block of n compressed bytes cannot fill more than n * 1032.
constexpr std::uint64_t kZlibMaxRatio = 1032;

// k[i], i = 0..half_width: the integral of exp(-t^2 / (2 sigma^2)) over
// [i - 0.5, i + 0.5] times 1 / (sigma * 2.5066283). The integral is taken in
// closed form, sigma * sqrt(pi / 2) * (erf(b') - erf(a')) with a', b' the
// ends over sigma * sqrt(2); erfc keeps the tails' relative accuracy.
std::vector<float> BlurKernel(float sigma, std::int32_t half_width) {
  const double s = sigma;
  const double to_unit = 1.0 / (s * std::sqrt(2.0));
  const double area = s * std::sqrt(std::acos(-1.0) / 2.0);
  const double scale = 1.0 / (s * 2.5066283);
  std::vector<float> kernel(static_cast<std::size_t>(half_width) + 1);
  kernel[0] = static_cast<float>(area * 2.0 * std::erf(0.5 * to_unit) * scale);
  for (std::size_t i = 1; i < kernel.size(); ++i) {
    const double a = (static_cast<double>(i) - 0.5) * to_unit;
    const double b = (static_cast<double>(i) + 0.5) * to_unit;
    kernel[i] = static_cast<float>(area * (std::erfc(a) - std::erfc(b)) * scale);
  }
  return kernel;
}

// acc[4c + ch] += k * line[c + shift].c[ch] for c in [from, to); four floats
// a pixel so the loop runs over one flat stretch (opacity is summed, unused).
void AddTap(float* acc, const RK_Colour* line, std::int64_t from, std::int64_t to, std::int64_t shift, float k) {
  for (std::int64_t c = from; c < to; ++c) {
    const RK_Colour& p = line[c + shift];
    for (int ch = 0; ch < 4; ++ch) acc[4 * c + ch] += k * static_cast<float>(p.c[ch]);
  }
}

// Rounds channels 0-2 half away from zero and sets opacity 255.
void StoreRounded(const float* acc, RK_Colour* out, std::int64_t cols) {
  for (std::int64_t c = 0; c < cols; ++c) {
    for (int ch = 0; ch < 3; ++ch) out[c].c[ch] = static_cast<std::uint8_t>(rk_round(acc[4 * c + ch]));
    out[c].c[3] = 255;
  }
}

// The most pixels a record may declare: what `size` compressed bytes could
// expand to, what the output capacity (rows x cols x 4, an uLongf) can
// express, and what one array can index.
std::int64_t MaxRecordPixels(std::int32_t size) {
  std::uint64_t bytes = static_cast<std::uint64_t>(size) * kZlibMaxRatio;
  bytes = std::min<std::uint64_t>(bytes, std::numeric_limits<uLongf>::max());
  return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes / sizeof(RK_Colour), INT32_MAX));
}

}  // namespace

RK_Image::RK_Image() : comment(kComment) {}

RK_Image::RK_Image(std::int32_t rows, std::int32_t cols) : RK_Array2D<RK_Colour>(rows, cols), comment(kComment) {}

void RK_Image::Resample(std::int32_t new_rows, std::int32_t new_cols, bool smooth) {
  if (new_rows == rows() && new_cols == cols()) return;
  RK_Image target(std::max(new_rows, 0), std::max(new_cols, 0));
  if (!target.empty()) {
    const float old_rows = static_cast<float>(rows());
    const float old_cols = static_cast<float>(cols());
    if (smooth && (new_rows < rows() || new_cols < cols())) {
      const float s = (old_rows / static_cast<float>(new_rows) + old_cols / static_cast<float>(new_cols)) / 2.0f;
      GaussianBlur(s / 8.0f, rk_round(s / 2.0f));
    }
    std::vector<float> xs(static_cast<std::size_t>(new_cols));
    std::vector<float> ys(static_cast<std::size_t>(new_rows));
    for (std::size_t j = 0; j < xs.size(); ++j) xs[j] = old_cols * ((static_cast<float>(j) + 0.5f) / static_cast<float>(new_cols));
    for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = old_rows * ((static_cast<float>(i) + 0.5f) / static_cast<float>(new_rows));
    RK_Bilinear<RK_Colour> sampler(*this, background ? *background : RK_Colour::from_u32(RK_MID_GREY));
    sampler.SampleGrid(xs, ys, target);
  }
  *this = std::move(target);
}

void RK_Image::GaussianBlur(float sigma, std::int32_t half_width) {
  if (!(sigma > 0.0f) || half_width < 0 || empty()) return;
  const std::vector<float> kernel = BlurKernel(sigma, half_width);
  RK_Array2D<RK_Colour> pass;
  pass.resize(first_row(), last_row(), first_col(), last_col());
  BlurRows(kernel.data(), half_width, pass);
  BlurColumns(pass, kernel.data(), half_width);
}

// Horizontal pass into `target`: for tap t the columns whose neighbour c + t
// lies in the image read it, the others read their own pixel. Taps are added
// in the order t = -h..h for every pixel.
void RK_Image::BlurRows(const float* kernel, std::int32_t half_width, RK_Array2D<RK_Colour>& target) const {
  const std::int64_t n = cols();
  std::vector<float> acc(static_cast<std::size_t>(n) * 4);
  for (std::int32_t r = first_row(); r <= last_row(); ++r) {
    const RK_Colour* line = (*this)[r] + first_col();
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::int64_t t = -half_width; t <= half_width; ++t) {
      const float k = kernel[std::abs(t)];
      const std::int64_t lo = std::min(std::max<std::int64_t>(-t, 0), n);
      const std::int64_t hi = std::max(std::min(n - t, n), lo);
      AddTap(acc.data(), line, 0, lo, 0, k);
      AddTap(acc.data(), line, lo, hi, t, k);
      AddTap(acc.data(), line, hi, n, 0, k);
    }
    StoreRounded(acc.data(), target[r] + first_col(), n);
  }
}

// Vertical pass from `source` back into the image: a tap whose row lies
// outside reads the centre row.
void RK_Image::BlurColumns(const RK_Array2D<RK_Colour>& source, const float* kernel, std::int32_t half_width) {
  const std::int64_t n = cols();
  std::vector<float> acc(static_cast<std::size_t>(n) * 4);
  for (std::int32_t r = first_row(); r <= last_row(); ++r) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::int64_t t = -half_width; t <= half_width; ++t) {
      const std::int64_t tap = r + t;
      const bool inside = tap >= first_row() && tap <= last_row();
      const RK_Colour* line = source[inside ? static_cast<std::int32_t>(tap) : r] + first_col();
      AddTap(acc.data(), line, 0, n, 0, kernel[std::abs(t)]);
    }
    StoreRounded(acc.data(), (*this)[r] + first_col(), n);
  }
}

RK_InStream* RK_Image::ReadCompressed(RK_InStream& in) {
  std::int32_t marker = 0;
  if (!in.read_value(marker) || marker != kCompressedMarker) return nullptr;
  std::int32_t b[4] = {0, 0, 0, 0};
  std::int32_t size = 0;
  if (!in.read(b, sizeof b) || !in.read_value(size) || !in.can_hold(size, 1)) return nullptr;
  const std::int64_t rows = std::max<std::int64_t>(static_cast<std::int64_t>(b[1]) - b[0] + 1, 0);
  const std::int64_t cols = std::max<std::int64_t>(static_cast<std::int64_t>(b[3]) - b[2] + 1, 0);
  const std::int64_t max_pixels = MaxRecordPixels(size);
  const bool fits = rows <= INT32_MAX && cols <= INT32_MAX && (rows == 0 || cols <= max_pixels / rows);
  if (!fits) return nullptr;
  resize(b[0], b[1], b[2], b[3]);
  std::vector<unsigned char> packed(static_cast<std::size_t>(size));
  if (!in.read(packed.data(), packed.size())) return nullptr;
  const uLongf capacity = static_cast<uLongf>(count()) * sizeof(RK_Colour);
  uLongf produced = capacity;
  const int status = uncompress(reinterpret_cast<Bytef*>(block()), &produced, packed.data(), static_cast<uLong>(size));
  // A stream that ends before filling every pixel is refused as well.
  if (status != Z_OK || produced != capacity) return nullptr;
  return &in;
}
