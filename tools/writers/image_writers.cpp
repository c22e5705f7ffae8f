#include "tools/writers/image_writers.h"

#include <zlib.h>

#include <vector>

bool rk_write_compressed_image(RK_OutStream& out, std::int32_t marker, const std::int32_t bounds[4], const void* pixels,
                               std::size_t bytes) {
  const uLong source_len = static_cast<uLong>(bytes);
  if (source_len != bytes) return false;
  uLongf packed_len = compressBound(source_len);
  std::vector<Bytef> packed(packed_len);
  if (compress(packed.data(), &packed_len, static_cast<const Bytef*>(pixels), source_len) != Z_OK) return false;
  if (packed_len > static_cast<uLongf>(INT32_MAX)) return false;
  out.write_value(marker);
  for (int i = 0; i < 4; ++i) out.write_value(bounds[i]);
  out.write_value(static_cast<std::int32_t>(packed_len));
  out.write(packed.data(), packed_len);
  return true;
}

bool rk_write(RK_OutStream& out, const RK_Image& image) {
  const std::int32_t bounds[4] = {image.first_row(), image.last_row(), image.first_col(), image.last_col()};
  return rk_write_compressed_image(out, RK_Image::kCompressedMarker, bounds, image.block(),
                                   image.count() * sizeof(RK_Colour));
}
