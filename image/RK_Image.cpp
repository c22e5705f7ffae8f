#include "image/RK_Image.h"

namespace {
const char* const kComment = "Osprel colour image";
}

RK_Image::RK_Image() : comment(kComment) {}

RK_Image::RK_Image(std::int32_t rows, std::int32_t cols) : RK_Array2D<RK_Colour>(rows, cols), comment(kComment) {}
