#pragma once
// Fixtures and an independent reference for the image tests: random images
// with any bounds, and bilinear interpolation written the textbook way in
// double precision (index position x - 0.5 clamped to the edge pixels).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/RK_Array2D.h"
#include "image/RK_Colour.h"
#include "image/RK_Image.h"

inline float Channel(unsigned char p, int) { return p; }
inline float Channel(const RK_Colour& p, int ch) { return p.c[ch]; }

template <class T>
void FillRandom(RK_Array2D<T>& a, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::int32_t r = a.first_row(); r <= a.last_row() && !a.empty(); ++r) {
    for (std::int32_t c = a.first_col(); c <= a.last_col(); ++c) {
      if constexpr (sizeof(T) == 1) {
        a[r][c] = static_cast<T>(byte(rng));
      } else {
        a[r][c] = RK_Colour(static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                            static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)));
      }
    }
  }
}

inline RK_Image RandomImage(std::int32_t first_row, std::int32_t last_row, std::int32_t first_col, std::int32_t last_col,
                            std::uint32_t seed) {
  RK_Image image;
  image.resize(first_row, last_row, first_col, last_col);
  FillRandom(image, seed);
  return image;
}

// One axis: inside when -1.5 < pos - first < n + 0.5; then the two indices
// and the weight of the second.
inline bool ReferenceAxis(double pos, std::int32_t first, std::int32_t n, std::int32_t& i0, std::int32_t& i1,
                          double& w) {
  const double rel = pos - first;
  if (n <= 0 || !(rel > -1.5 && rel < n + 0.5)) return false;
  const double p = std::clamp(rel - 0.5, 0.0, static_cast<double>(n - 1));
  i0 = static_cast<std::int32_t>(std::floor(p));
  i1 = std::min(i0 + 1, n - 1);
  w = p - i0;
  i0 += first;
  i1 += first;
  return true;
}

// The interpolated channel `ch` at (x, y); false outside.
template <class T>
bool ReferenceBilinear(const RK_Array2D<T>& a, double x, double y, int ch, double& value) {
  std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  double wx = 0, wy = 0;
  if (!ReferenceAxis(x, a.first_col(), a.cols(), c0, c1, wx) || !ReferenceAxis(y, a.first_row(), a.rows(), r0, r1, wy)) {
    return false;
  }
  const double top = (1 - wx) * Channel(a[r0][c0], ch) + wx * Channel(a[r0][c1], ch);
  const double bottom = (1 - wx) * Channel(a[r1][c0], ch) + wx * Channel(a[r1][c1], ch);
  value = (1 - wy) * top + wy * bottom;
  return true;
}

// True when v is within `margin` of a value where rounding half away from
// zero (or truncation, when `truncating`) changes: such cases may go either
// way between single and double precision and are not compared.
inline bool NearStep(double v, bool truncating, double margin = 1e-3) {
  const double shifted = truncating ? v : v + 0.5;
  return std::fabs(shifted - std::round(shifted)) < margin;
}
