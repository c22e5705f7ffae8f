#pragma once
// RK_Image: a colour picture, an RK_Array2D of RK_Colour pixels plus three
// fields: `spare_setting` (100, copied, never read), `comment` (a fixed
// one-line text) and `background` (a borrowed colour used outside the
// picture when resampling; null by default, not owned).
// The engine's working image keeps the picture's bottom row as row 0.
//
// Resample and GaussianBlur work in place and allocate one whole-image copy
// each. The image's record is the compressed colour image record
// (ReadCompressed, also reached as `read` by the container readers).
// Thread safety: none.

#include <cstddef>
#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "core/RK_ObjectType.h"
#include "core/RK_String.h"
#include "image/RK_Colour.h"

class RK_Image : public RK_ObjectType, public RK_Array2D<RK_Colour> {
 public:
  // marker, four bounds and the byte count, all int32.
  static constexpr std::size_t kMinRecordBytes = 24;
  // The compressed record's only known marker.
  static constexpr std::int32_t kCompressedMarker = 1;

  RK_Image();
  RK_Image(std::int32_t rows, std::int32_t cols);
  RK_Image(const RK_Image& other) = default;
  RK_Image& operator=(const RK_Image& other) = default;
  RK_Image(RK_Image&& other) = default;
  RK_Image& operator=(RK_Image&& other) = default;
  ~RK_Image() override = default;

  int type_id() const override { return RK_TYPE_IMAGE; }

  // Resizes to rows x cols (bounds from 0) by bilinear sampling at the target
  // pixel centres: x = cols * ((j + 0.5) / cols'), y likewise. Positions
  // outside the image take *background, or 0xFF808080 without one. When
  // `smooth` is set and the image shrinks along either axis, it is first
  // blurred in place with sigma s / 8 and half-width s / 2 rounded, where s is
  // the mean of the two size ratios. An unchanged size does nothing at all;
  // otherwise every field is reset as in a new image (spare_setting 100, the
  // fixed comment, no background). A count of 0 or less gives an empty image.
  void Resample(std::int32_t new_rows, std::int32_t new_cols, bool smooth);

  // Separable Gaussian smoothing of channels 0-2 in place with the kernel
  // k[i] = integral of exp(-t^2 / (2 sigma^2)) over [i - 0.5, i + 0.5] divided
  // by sigma * sqrt(2 pi), i = -half_width..half_width, not renormalised. A
  // tap beyond the image's edge takes the centre pixel's value. Each pass
  // rounds half away from zero and sets opacity to 255. Works over the
  // image's own bounds. Does nothing unless sigma > 0 and half_width >= 0.
  void GaussianBlur(float sigma, std::int32_t half_width);

  // Compressed colour image record: int32 marker (1), first_row, last_row,
  // first_col, last_col, byte count, then that many bytes of a zlib stream
  // holding exactly rows x cols pixels of 4 bytes, row after row. The bounds
  // are checked against what the compressed bytes could expand to before
  // anything is allocated. spare_setting, comment and background keep their
  // values. Null on failure, with the image's contents undefined.
  RK_InStream* ReadCompressed(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return ReadCompressed(in); }

  std::int32_t spare_setting = 100;
  RK_String comment;
  const RK_Colour* background = nullptr;

 private:
  void BlurRows(const float* kernel, std::int32_t half_width, RK_Array2D<RK_Colour>& target) const;
  void BlurColumns(const RK_Array2D<RK_Colour>& source, const float* kernel, std::int32_t half_width);
};
