#pragma once
// RK_Sampler2D: a triangulated sampler that reads a region of a grey image,
// placed by a set of landmarks, into a vector of fixed length. Each sample is
// a barycentric point on a triangle of landmarks (RK_Barys) and, for painting,
// a (row, column) place in a fixed output raster. Given the landmarks' pixel
// positions in an image, SampleValues reads one bilinear value per sample,
// SampleCodes turns the values into 8-bit comparison codes against each
// sample's neighbour list, and Paint writes values back into the raster.
//
// Landmarks are an RK_Vector of interleaved pixel coordinates: landmark k is
// (v[2k], v[2k + 1]), x along columns and y along rows.
//
// Samplers are data read from a model record (`read`); the library never
// builds one. The read refuses a record whose parts disagree (see
// `consistent`), so the operations trust the sampler and index without
// checks; only the landmark vector, which comes with each call, is checked
// per sample. A landmark index's upper bound depends on the shape the owner
// fits: owners compare `max_landmark_index` with their shape at load time.
//
// The sampler owns all its arrays and a scratch vector for SampleCodes;
// nothing allocates per call once the caller's output vector has its size.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_Array2D.h"
#include "core/RK_Barys.h"
#include "core/RK_List.h"
#include "core/RK_TRIANGLE.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "core/rk_coord.h"
#include "image/RK_Bilinear.h"

class RK_Sampler2D {
 public:
  // What every sampler is after a read, whatever kind its record had.
  static constexpr std::int32_t kKind = 5;
  // Kind, second value, raster rows and columns, two empty Array records.
  static constexpr std::size_t kMinRecordBytes = 16 + 2 * RK_Array<int>::kMinRecordBytes;
  // The largest raster a record may ask for (4096 x 4096): Paint allocates
  // it, so its size must not be left to a corrupt record.
  static constexpr std::int64_t kMaxRasterPixels = std::int64_t{1} << 24;
  // A code takes the comparisons with the first eight neighbours only.
  static constexpr std::int64_t kCodeBits = 8;

  RK_Sampler2D() = default;
  RK_Sampler2D(const RK_Sampler2D&) = default;
  RK_Sampler2D& operator=(const RK_Sampler2D&) = default;
  virtual ~RK_Sampler2D() = default;

  // Sampler record: kind, second value, raster_rows, raster_cols (int32),
  // samples and ref_points (Array records); for kinds 2 to 5 positions; for
  // 3 to 5 the triangle List record; for 4 and 5 extra_indices; for 5 the
  // first byte, an int32 count and that many Array records of int32
  // neighbours, and the second byte. Fields the record's kind lacks are left
  // empty; samples and positions are numbered from 0 whatever first index
  // their records carry. Null at a short read or an inconsistent record,
  // and the sampler is then empty again; otherwise `kind` becomes 5.
  RK_InStream* read(RK_InStream& in);

  // One value per sample into `values` (resized to the sample count when it
  // differs): the sample's point from its landmarks, summed in single
  // precision in weight order, then the grey sampler's bilinear value there
  // truncated to 0..255, or 0 outside the image or when the landmark vector
  // does not hold the sample's landmarks.
  void SampleValues(RK_Bilinear<unsigned char>& grey, const RK_Vector& landmarks, RK_Vector& values) const;

  // Sample j's point (j below sample_count), as SampleValues places it;
  // false when the landmark vector does not hold the sample's landmarks.
  bool SamplePoint(std::int32_t j, const RK_Vector& landmarks, RK_Vector2D& point) const;

  // One comparison code per sample into `codes` (resized likewise): bit k
  // (k < 8) is set when the sample's value is greater than that of the k-th
  // entry of its neighbour list; a negative entry leaves its bit clear, and
  // a sampler without neighbour lists gives codes of 0.
  void SampleCodes(RK_Bilinear<unsigned char>& grey, const RK_Vector& landmarks, RK_Vector& codes);

  // Resizes `image` to the raster (rows and columns from 0, contents kept)
  // and writes each value, rounded half away from zero and held to 0..255,
  // at its sample's raster position; with `flip` row r goes to row
  // raster_rows - 1 - r. Values beyond the end of `values` paint nothing.
  void Paint(const RK_Vector& values, RK_Array2D<unsigned char>& image, bool flip) const;

  std::int32_t sample_count() const { return static_cast<std::int32_t>(samples.count()); }
  // The largest landmark index any sample uses; -1 without samples.
  std::int32_t max_landmark_index() const;

  // True when the parts agree: a raster of at most kMaxRasterPixels with no
  // negative side; finite weights and non-negative landmark indices; as many
  // positions as samples (or none), each inside the raster; as many neighbour
  // lists as samples (or none), each entry below the sample count.
  bool consistent() const;

  std::int32_t kind = kKind;
  std::int32_t second_value = 1;  // read, not used
  std::uint8_t first_byte = 0;    // read for kind 5, not used
  std::uint8_t second_byte = 0;   // read for kind 5, not used
  RK_Array<RK_Vector2D> ref_points;  // the triangulation's reference points; read, not used
  RK_Array<RK_Barys> samples;
  RK_Array<rk_coord> positions;  // per sample: x is the raster row, y the raster column
  std::int32_t raster_rows = 0;
  std::int32_t raster_cols = 0;
  RK_List<RK_TRIANGLE> triangles;  // read, not used
  RK_Array<int> extra_indices;     // read, not used
  RK_Array<RK_Array<int>> neighbours;

 private:
  bool ReadFields(RK_InStream& in);
  bool ReadNeighbours(RK_InStream& in);
  bool RasterFits() const;
  bool SamplesFit() const;
  bool PositionsFit() const;
  bool NeighboursFit() const;
  float Code(std::int32_t j) const;

  RK_Vector m_values;  // SampleCodes' sample values
};
