#pragma once
// RK_Colour: one colour pixel of four bytes, channel 0, 1, 2, 3 in that
// order: blue, green, red, opacity. As one little-endian 32-bit number
// channel 0 is the lowest byte, so 0xFF808080 is opaque mid-grey.

#include <cstdint>

struct RK_Colour {
  std::uint8_t c[4] = {0, 0, 0, 0};

  RK_Colour() = default;
  RK_Colour(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::uint8_t c3) : c{c0, c1, c2, c3} {}
  static RK_Colour from_u32(std::uint32_t v) {
    return RK_Colour(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                     static_cast<std::uint8_t>(v >> 24));
  }
  bool operator==(const RK_Colour& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && c[3] == o.c[3]; }
  bool operator!=(const RK_Colour& o) const { return !(*this == o); }
};

static_assert(sizeof(RK_Colour) == 4, "a colour pixel is four bytes");

constexpr std::uint32_t RK_MID_GREY = 0xFF808080u;
