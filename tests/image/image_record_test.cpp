/*
 * Checks how compressed image records are written and read back, and which damaged records are
 * refused. A record is six int32 values (marker, four bounds, compressed size) followed by a zlib
 * stream at byte 24. Record writes a real image, RecordOf compresses arbitrary pixel bytes under
 * chosen bounds, and Header writes the six values with a ready-made payload. ReadCompressed
 * returns null when it refuses a record.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "image/RK_Image.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/record_checks.h"
#include "tools/writers/image_writers.h"

namespace {

std::vector<unsigned char> Record(const RK_Image& image) {
  RK_OutStream out;
  EXPECT_TRUE(rk_write(out, image));
  return out.bytes();
}

std::vector<unsigned char> RecordOf(std::int32_t marker, std::int32_t fr, std::int32_t lr, std::int32_t fc, std::int32_t lc,
                                    const std::vector<unsigned char>& pixels) {
  // The pixel bytes need not match the bounds, which allows a well-formed stream of the wrong
  // length, such as 23 bytes for 2 x 3 pixels.
  RK_OutStream out;
  const std::int32_t bounds[4] = {fr, lr, fc, lc};
  EXPECT_TRUE(rk_write_compressed_image(out, marker, bounds, pixels.data(), pixels.size()));
  return out.bytes();
}

// A header written by hand, followed by `payload`.
std::vector<unsigned char> Header(std::int32_t marker, std::int32_t fr, std::int32_t lr, std::int32_t fc, std::int32_t lc,
                                  std::int32_t size, const std::vector<unsigned char>& payload) {
  RK_OutStream out;
  // The size is written as given and not measured from the payload, so a header can claim more
  // bytes than follow it.
  for (std::int32_t v : {marker, fr, lr, fc, lc, size}) out.write_value(v);
  out.write(payload.data(), payload.size());
  return out.bytes();
}

std::vector<unsigned char> Packed(std::size_t zero_bytes) {
  const std::vector<unsigned char> zeros(zero_bytes);
  // compress takes the buffer's capacity in len and replaces it with the length it used, so the
  // buffer starts at the worst case and is cut down afterwards.
  uLongf len = compressBound(static_cast<uLong>(zeros.size()));
  std::vector<unsigned char> packed(len);
  EXPECT_EQ(compress(packed.data(), &len, zeros.data(), static_cast<uLong>(zeros.size())), Z_OK);
  packed.resize(len);
  return packed;
}

TEST(ImageRecord, RoundTripsBoundsAndPixelsAndKeepsTheFields) {
  const RK_Image images[] = {RandomImage(-3, 1, 4, 10, 1), RandomImage(0, 0, 0, 0, 2), RandomImage(0, 47, 0, 63, 3), RK_Image()};
  for (const RK_Image& written : images) {
    SCOPED_TRACE(testing::Message() << written.rows() << "x" << written.cols());
    const RK_Colour red(0, 0, 255, 255);
    // The target starts with another shape and with its fields set, to show that reading replaces
    // the bounds and pixels but not the fields.
    RK_Image read(2, 2);
    read.spare_setting = 7;
    read.comment = "kept";
    read.background = &red;
    ASSERT_TRUE(ReadsBackWhole(Record(written), read));
    ASSERT_EQ(read.first_row(), written.first_row());
    ASSERT_EQ(read.last_row(), written.last_row());
    ASSERT_EQ(read.first_col(), written.first_col());
    ASSERT_EQ(read.last_col(), written.last_col());
    ASSERT_EQ(read.count(), written.count());
    for (std::uint32_t k = 0; k < written.count(); ++k) ASSERT_EQ(read.block()[k], written.block()[k]) << k;
    EXPECT_EQ(read.spare_setting, 7);
    EXPECT_TRUE(read.comment == "kept");
    EXPECT_EQ(read.background, &red);
  }
}

TEST(ImageRecord, EveryTruncationFails) {
  EXPECT_TRUE(FailsOnEveryTruncation<RK_Image>(Record(RandomImage(2, 5, -1, 3, 4))));
}

TEST(ImageRecord, HighlyCompressedPixelsStillRead) {
  // 8 MiB of one colour packs near deflate's limit ratio.
  RK_Image image(2048, 1024);
  for (std::uint32_t k = 0; k < image.count(); ++k) image.block()[k] = RK_Colour();
  const std::vector<unsigned char> bytes = Record(image);
  // The bound is 24 + 8388608 / 900 = 9344 bytes. A reader that judges whether the pixels can come
  // from so few bytes must therefore accept ratios above 900 to 1.
  EXPECT_LT(bytes.size(), 24 + image.count() * 4 / 900);
  RK_Image read;
  EXPECT_TRUE(ReadsBackWhole(bytes, read));
  EXPECT_EQ(read.rows(), 2048);
}

TEST(ImageRecord, OnlyMarkerOneIsReadAndNothingFollowingIsConsumed) {
  const RK_Image image = RandomImage(0, 2, 0, 2, 5);
  // 257 has 1 as its low byte, so the whole int32 has to be compared. After a refusal just the
  // marker's 4 bytes are gone from the stream.
  for (std::int32_t marker : {2, 0, -1, 257}) {
    const std::vector<unsigned char> bytes =
        RecordOf(marker, 0, 2, 0, 2, std::vector<unsigned char>(image.block()->c, image.block()->c + 36));
    RK_InStream in(bytes.data(), bytes.size());
    RK_Image read;
    EXPECT_EQ(read.ReadCompressed(in), nullptr) << marker;
    EXPECT_EQ(in.remaining(), bytes.size() - 4) << marker;
  }
}

TEST(ImageRecord, ImpossibleHeadersFailBeforeAnythingIsAllocated) {
  const std::vector<unsigned char> small = Packed(16);  // a valid stream of 2 x 2 pixels
  const std::int32_t n = static_cast<std::int32_t>(small.size());
  // 2^31 pixels: beyond one array even though the bytes could expand that far.
  const std::vector<unsigned char> zeros_9mb(9000000);
  // A full int32 range holds 2^32 rows, which wraps to 0 in 32 bits, so the counts need wider
  // arithmetic. The 2^31 pixel case needs 2^33 bytes from 9000000, about 954 to 1, which deflate
  // can reach; the pixel count itself has to be refused.
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"negative size", Header(1, 0, 1, 0, 1, -1, small)},
      {"size beyond the stream", Header(1, 0, 1, 0, 1, n + 1, small)},
      {"60000 x 60000 from a few bytes", Header(1, 0, 59999, 0, 59999, n, small)},
      {"full int32 row range", Header(1, INT32_MIN, INT32_MAX, 0, 0, n, small)},
      {"full int32 ranges both ways", Header(1, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, n, small)},
      {"2^31 pixels", Header(1, 0, 65535, 0, 32767, 9000000, zeros_9mb)},
  };
  for (const auto& c : cases) {
    RK_InStream in(c.bytes.data(), c.bytes.size());
    RK_Image read(3, 4);
    EXPECT_EQ(read.ReadCompressed(in), nullptr) << c.what;
    // Refused before resizing: the image still has its old shape.
    EXPECT_EQ(read.rows(), 3) << c.what;
    EXPECT_EQ(read.cols(), 4) << c.what;
  }
}

TEST(ImageRecord, PixelsThatDoNotExactlyFillTheBoundsFail) {
  const std::vector<unsigned char> pixels(2 * 3 * 4, 9);
  std::vector<unsigned char> corrupt = RecordOf(1, 0, 1, 0, 2, pixels);
  // All 24 pixel bytes inflate correctly before the checksum is reached, so filling the image is
  // not enough to accept the record; the stream has to be followed to its end.
  corrupt[corrupt.size() - 2] ^= 0x55;  // inside the checksum
  std::vector<unsigned char> bad_stream = RecordOf(1, 0, 1, 0, 2, pixels);
  bad_stream[24] = 0x00;  // not a zlib header
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"one byte short", RecordOf(1, 0, 1, 0, 2, std::vector<unsigned char>(pixels.size() - 1, 9))},
      {"one pixel short", RecordOf(1, 0, 1, 0, 2, std::vector<unsigned char>(pixels.size() - 4, 9))},
      {"one byte too many", RecordOf(1, 0, 1, 0, 2, std::vector<unsigned char>(pixels.size() + 1, 9))},
      {"pixels for an empty image", RecordOf(1, 0, -1, 0, -1, pixels)},
      {"bad checksum", corrupt},
      {"bad stream header", bad_stream},
      {"no stream at all", Header(1, 0, 1, 0, 2, 0, {})},
  };
  for (const auto& c : cases) {
    RK_InStream in(c.bytes.data(), c.bytes.size());
    RK_Image read;
    EXPECT_EQ(read.ReadCompressed(in), nullptr) << c.what;
  }
}

}  // namespace
