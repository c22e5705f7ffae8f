#include "image/RK_Sampler2D.h"

#include <algorithm>
#include <cmath>

#include "core/rk_round.h"

namespace {

// Whether a record of `kind` carries the fields that kinds from `first` to 5 have.
bool Carries(std::int32_t kind, std::int32_t first) { return kind >= first && kind <= RK_Sampler2D::kKind; }

// Numbers an array read with any first index from 0, keeping its block and
// order; false when its count is beyond an int32 index.
template <class T>
bool FromZero(RK_Array<T>& a) {
  if (a.count() > static_cast<std::uint32_t>(INT32_MAX)) return false;
  a.resize(0, static_cast<std::int32_t>(a.count()) - 1);
  return true;
}

// Whether the landmark vector holds all three corners of `t`.
bool Holds(const RK_TRIANGLE& t, std::int64_t landmark_count) {
  for (std::int32_t i : t.index) {
    if (i < 0 || i >= landmark_count) return false;
  }
  return true;
}

// The sample's point: each coordinate summed over the corners in weight order.
void Place(const RK_Barys& s, const RK_Vector& landmarks, float& x, float& y) {
  const std::int32_t* i = s.triangle.index;
  x = s.weight[0] * landmarks[2 * i[0]] + s.weight[1] * landmarks[2 * i[1]] + s.weight[2] * landmarks[2 * i[2]];
  y = s.weight[0] * landmarks[2 * i[0] + 1] + s.weight[1] * landmarks[2 * i[1] + 1] +
      s.weight[2] * landmarks[2 * i[2] + 1];
}

// The grey value at the sample's point, truncated; 0 outside the image.
float ValueAt(RK_Bilinear<unsigned char>& grey, const RK_Barys& s, const RK_Vector& landmarks) {
  float x = 0.0f, y = 0.0f;
  Place(s, landmarks, x, y);
  return grey.Locate(x, y) ? static_cast<float>(grey.Interpolated()) : 0.0f;
}

// Rounded half away from zero into a byte: below 0 (and NaN) gives 0, from 255 up 255.
unsigned char ToByte(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<unsigned char>(rk_round(value));
}

}  // namespace

RK_InStream* RK_Sampler2D::read(RK_InStream& in) {
  *this = RK_Sampler2D();
  if (!ReadFields(in) || !consistent()) {
    *this = RK_Sampler2D();
    return nullptr;
  }
  kind = kKind;
  return &in;
}

bool RK_Sampler2D::ReadFields(RK_InStream& in) {
  std::int32_t record_kind = 0;
  if (!in.read_value(record_kind) || !in.read_value(second_value) || !in.read_value(raster_rows) ||
      !in.read_value(raster_cols)) {
    return false;
  }
  if (!samples.read(in) || !FromZero(samples) || !ref_points.read(in)) return false;
  if (!Carries(record_kind, 2)) return true;
  if (!positions.read(in) || !FromZero(positions)) return false;
  if (!Carries(record_kind, 3)) return true;
  if (!triangles.read(in)) return false;
  if (!Carries(record_kind, 4)) return true;
  if (!extra_indices.read(in)) return false;
  if (!Carries(record_kind, 5)) return true;
  return rk_read(in, first_byte) && ReadNeighbours(in) && rk_read(in, second_byte);
}

// int32 count N, then N Array records of int32, for samples 0 to N - 1.
bool RK_Sampler2D::ReadNeighbours(RK_InStream& in) {
  std::int32_t n = 0;
  if (!in.read_value(n) || !in.can_hold(n, RK_Array<int>::kMinRecordBytes)) return false;
  neighbours.resize(0, n - 1);
  for (std::int32_t j = 0; j < n; ++j) {
    if (!neighbours[j].read(in)) return false;
  }
  return true;
}

bool RK_Sampler2D::consistent() const { return RasterFits() && SamplesFit() && PositionsFit() && NeighboursFit(); }

bool RK_Sampler2D::RasterFits() const {
  return raster_rows >= 0 && raster_cols >= 0 &&
         static_cast<std::int64_t>(raster_rows) * raster_cols <= kMaxRasterPixels;
}

bool RK_Sampler2D::SamplesFit() const {
  for (std::int32_t j = 0; j < sample_count(); ++j) {
    const RK_Barys& s = samples[j];
    for (std::int32_t i : s.triangle.index) {
      if (i < 0) return false;
    }
    for (float w : s.weight) {
      if (!std::isfinite(w)) return false;
    }
  }
  return true;
}

bool RK_Sampler2D::PositionsFit() const {
  if (positions.empty()) return true;
  if (positions.count() != samples.count()) return false;
  for (std::int32_t j = 0; j < sample_count(); ++j) {
    const rk_coord& p = positions[j];
    if (p.x < 0 || p.x >= raster_rows || p.y < 0 || p.y >= raster_cols) return false;
  }
  return true;
}

bool RK_Sampler2D::NeighboursFit() const {
  if (neighbours.empty()) return true;
  if (neighbours.count() != samples.count()) return false;
  for (std::int32_t j = 0; j < sample_count(); ++j) {
    const RK_Array<int>& list = neighbours[j];
    for (std::uint32_t k = 0; k < list.count(); ++k) {
      if (list.block()[k] >= sample_count()) return false;
    }
  }
  return true;
}

std::int32_t RK_Sampler2D::max_landmark_index() const {
  std::int32_t top = -1;
  for (std::int32_t j = 0; j < sample_count(); ++j) {
    for (std::int32_t i : samples[j].triangle.index) top = std::max(top, i);
  }
  return top;
}

void RK_Sampler2D::SampleValues(RK_Bilinear<unsigned char>& grey, const RK_Vector& landmarks,
                                RK_Vector& values) const {
  const std::int32_t n = sample_count();
  if (values.length() != n) values.resize(n);
  const std::int64_t landmark_count = landmarks.length() / 2;
  for (std::int32_t j = 0; j < n; ++j) {
    const RK_Barys& s = samples[j];
    values[j] = Holds(s.triangle, landmark_count) ? ValueAt(grey, s, landmarks) : 0.0f;
  }
}

bool RK_Sampler2D::SamplePoint(std::int32_t j, const RK_Vector& landmarks, RK_Vector2D& point) const {
  const RK_Barys& s = samples[j];
  if (!Holds(s.triangle, landmarks.length() / 2)) return false;
  Place(s, landmarks, point.x, point.y);
  return true;
}

void RK_Sampler2D::SampleCodes(RK_Bilinear<unsigned char>& grey, const RK_Vector& landmarks, RK_Vector& codes) {
  SampleValues(grey, landmarks, m_values);
  const std::int32_t n = sample_count();
  if (codes.length() != n) codes.resize(n);
  for (std::int32_t j = 0; j < n; ++j) codes[j] = neighbours.empty() ? 0.0f : Code(j);
}

// Bit k is set when sample j's value exceeds that of its k-th neighbour;
// negative neighbours skip their bit, entries after the eighth add nothing.
float RK_Sampler2D::Code(std::int32_t j) const {
  const RK_Array<int>& list = neighbours[j];
  const std::int64_t entries = std::min<std::int64_t>(list.count(), kCodeBits);
  unsigned code = 0;
  for (std::int64_t k = 0; k < entries; ++k) {
    const int other = list.block()[k];
    if (other >= 0 && m_values[j] > m_values[other]) code |= 1u << k;
  }
  return static_cast<float>(code);
}

void RK_Sampler2D::Paint(const RK_Vector& values, RK_Array2D<unsigned char>& image, bool flip) const {
  image.resize(raster_rows, raster_cols);
  const std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(positions.count()), values.length());
  for (std::int32_t i = 0; i < n; ++i) {
    const rk_coord& p = positions[i];
    const std::int32_t row = flip ? raster_rows - 1 - p.x : p.x;
    image[row][p.y] = ToByte(values[i]);
  }
}
