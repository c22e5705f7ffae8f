#pragma once
// The grey picture a cascade search works on: colour to grey in fixed point
// (weights 3735, 19235 and 9798 of 2^15 for blue, green and red, rounded), and
// histogram equalisation of a rectangle of a grey picture in place.

#include <cstddef>
#include <cstdint>

#include "core/RK_Array2D.h"
#include "image/RK_Image.h"

// The grey value of one pixel.
inline std::uint8_t rk_grey_value(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return static_cast<std::uint8_t>((blue * 3735u + green * 19235u + red * 9798u + (1u << 14)) >> 15);
}

// The engine's colour picture (bottom row first) as an upright grey picture
// (row 0 at the top). `grey` keeps its storage when its shape already fits.
void rk_upright_grey(const RK_Image& picture, RK_Array2D<unsigned char>& grey);

// Equalises the histogram of rows x cols pixels starting at `top_left`, rows
// `stride` bytes apart: each value v becomes round(255 * (number of pixels
// at most v, less those of the lowest value) / (pixels not of the lowest
// value)), in float and rounded half to even; a one-valued rectangle is left
// at that value.
void rk_equalise_histogram(unsigned char* top_left, std::ptrdiff_t stride, int rows, int cols);
