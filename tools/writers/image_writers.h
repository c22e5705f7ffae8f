#pragma once
// Writer for the compressed colour image record, the record RK_Image reads
// (RK_Image::ReadCompressed): int32 marker, first_row, last_row, first_col,
// last_col and byte count, then the pixels compressed with zlib `compress`.

#include <cstddef>
#include <cstdint>

#include "image/RK_Image.h"
#include "tools/writers/RK_OutStream.h"

// Writes `image`'s bounds and pixels; false (nothing written) when zlib fails
// or the compressed block would not fit the int32 byte count.
bool rk_write(RK_OutStream& out, const RK_Image& image);

// The record with any marker and bounds over any byte block: for fixtures
// whose header and pixels disagree.
bool rk_write_compressed_image(RK_OutStream& out, std::int32_t marker, const std::int32_t bounds[4], const void* pixels,
                               std::size_t bytes);
