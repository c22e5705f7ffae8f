#pragma once
// Grey images: 8-bit RK_Array2D<unsigned char>, 0 black to 255 white, in the
// same row order as the colour image they come from.
//
// ToGrey: grey[r][c] = (channel 0 + channel 1 + channel 2) / 3, truncating,
// over the colour image's own bounds (opacity ignored); `grey` takes those
// bounds.
// ResampleGrey: resizes a grey image in place to rows x cols (bounds from 0)
// by bilinear sampling at the target pixel centres, values truncated and
// positions outside the old image 0. An unchanged size does nothing; a count
// of 0 or less gives an empty image. Thread safety: none.

#include <cstdint>

#include "core/RK_Array2D.h"
#include "image/RK_Colour.h"

void ToGrey(const RK_Array2D<RK_Colour>& image, RK_Array2D<unsigned char>& grey);
void ResampleGrey(RK_Array2D<unsigned char>& grey, std::int32_t rows, std::int32_t cols);
