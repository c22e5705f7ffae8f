#include <gtest/gtest.h>

#include <vector>

#include "engine/RK_HostMemory.h"
#include "engine/image_intake.h"
#include "tests/support/guarded_buffer.h"

namespace {

struct LayoutCase {
  int im_type;
  std::vector<unsigned char> pixel;
  RK_Colour stored;
};

TEST(ImageIntake, EveryLayoutStoresBlueGreenRedOpacity) {
  const LayoutCase cases[] = {
      {0, {10, 20, 30}, {10, 20, 30, 255}},     {1, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {2, {77}, {77, 77, 77, 255}},             {3, {10, 20, 30}, {30, 20, 10, 255}},
      {4, {10, 20, 30, 40}, {30, 20, 10, 255}},
  };
  RK_HostMemory host;
  for (const auto& c : cases) {
    for (int bottom_up : {0, 1}) {
      RK_Image image;
      RK_String error("unchanged");
      ASSERT_TRUE(set_image(image, 1, 1, c.pixel.data(), c.pixel.size(), c.im_type, bottom_up, host, error));
      EXPECT_EQ(image[0][0], c.stored) << "im_type " << c.im_type;
      EXPECT_STREQ(error.text(), "unchanged");
    }
  }
}

TEST(ImageIntake, RowOrderFollowsBottomUpExactlyOne) {
  const unsigned char grey[] = {0, 64, 128, 255};
  RK_HostMemory host;
  RK_String error;
  struct OrderCase {
    int bottom_up;
    unsigned char row0[2];
  };
  for (const OrderCase& c : {OrderCase{0, {128, 255}}, OrderCase{1, {0, 64}}, OrderCase{2, {128, 255}},
                             OrderCase{-1, {128, 255}}}) {
    RK_Image image;
    ASSERT_TRUE(set_image(image, 2, 2, grey, sizeof grey, 2, c.bottom_up, host, error));
    EXPECT_EQ(image[0][0], RK_Colour(c.row0[0], c.row0[0], c.row0[0], 255)) << c.bottom_up;
    EXPECT_EQ(image[0][1], RK_Colour(c.row0[1], c.row0[1], c.row0[1], 255)) << c.bottom_up;
  }
}

TEST(ImageIntake, FourByteBlueFirstRowsInBothOrders) {
  std::vector<unsigned char> buffer(3 * 2 * 4);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(i);
  RK_HostMemory host;
  RK_String error;
  for (int bottom_up : {0, 1}) {
    RK_Image image;
    ASSERT_TRUE(set_image(image, 3, 2, buffer.data(), buffer.size(), 1, bottom_up, host, error));
    for (int i = 0; i < 3; ++i) {
      const int r = bottom_up == 1 ? i : 2 - i;
      for (int c = 0; c < 2; ++c) {
        const auto b = static_cast<unsigned char>((i * 2 + c) * 4);
        EXPECT_EQ(image[r][c], RK_Colour(b, b + 1, b + 2, b + 3));
      }
    }
  }
}

struct RefusalCase {
  int rows, cols, im_type;
  bool null_data;
  std::size_t size;
  const char* message;
};

TEST(ImageIntake, RefusalsInTheirOrder) {
  const RefusalCase cases[] = {
      {2, 2, 5, true, 12, "im_type>4"},
      {2, 2, -1, false, 12, "im_type<0"},
      {2, 2, 0, true, 12, "p_data = 0"},
      {-2, 2, 0, false, 12, "rows<0 or cols<0"},
      {2, -2, 0, false, 12, "rows<0 or cols<0"},
      {65536, 65536, 0, false, kUnknownBufferSize, "Failed to set image, rows*cols too large"},
      {2, 2, 0, false, 11, "Failed to set image, *p_data probably not large enough"},
  };
  const unsigned char buffer[12] = {};
  RK_HostMemory host;
  for (const auto& c : cases) {
    RK_Image image(1, 1);
    image[0][0] = RK_Colour(1, 2, 3, 4);
    RK_String error("before");
    EXPECT_FALSE(set_image(image, c.rows, c.cols, c.null_data ? nullptr : buffer, c.size, c.im_type, 0, host, error));
    EXPECT_STREQ(error.text(), c.message);
    EXPECT_EQ(image[0][0], RK_Colour(1, 2, 3, 4)) << "a refused picture must not touch the image";
  }
}

TEST(ImageIntake, UnreadableBufferIsRefusedNotCrashed) {
  const int rows = 50, cols = 40;
  GuardedBuffer exact(rows * cols * 3);
  RK_HostMemory host;
  RK_String error;
  RK_Image image;
  EXPECT_TRUE(set_image(image, rows, cols, exact.data(), kUnknownBufferSize, 0, 0, host, error));
  EXPECT_FALSE(set_image(image, rows + 1, cols, exact.data(), kUnknownBufferSize, 0, 0, host, error));
  EXPECT_STREQ(error.text(), "Failed to set image, *p_data probably not large enough");
  EXPECT_TRUE(set_image(image, 0, cols, exact.end(), kUnknownBufferSize, 0, 0, host, error));
  EXPECT_EQ(image.rows(), 0);
}

TEST(HostMemory, StoresThroughGoodPointersAndRefusesBadOnes) {
  RK_HostMemory host;
  float value = 1.0f;
  float* target = nullptr;
  EXPECT_TRUE(host.store(&target, &value));
  EXPECT_EQ(target, &value);
  GuardedBuffer page(sizeof(float*));
  EXPECT_FALSE(host.store(reinterpret_cast<float**>(page.end()), &value));
  EXPECT_FALSE(host.store(reinterpret_cast<float**>(16), &value));
  EXPECT_TRUE(host.store(reinterpret_cast<float**>(page.data()), &value)) << "the pipe must be clean after a fault";
  EXPECT_EQ(*reinterpret_cast<float**>(page.data()), &value);
}

TEST(HostMemory, ReadableSpansManyPages) {
  RK_HostMemory host;
  const std::size_t size = 5 * 1024 * 1024 + 123;  // more pages than one probe takes
  GuardedBuffer buffer(size);
  EXPECT_TRUE(host.readable(buffer.data(), size));
  EXPECT_FALSE(host.readable(buffer.data(), size + 1));
  EXPECT_FALSE(host.readable(buffer.data() + 1, size));
  EXPECT_TRUE(host.readable(nullptr, 0));
  EXPECT_FALSE(host.readable(reinterpret_cast<void*>(8), 4));
}

}  // namespace
