#include "detect/XImage.h"

#include <cstring>

void XByteImage::resize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) width = height = 0;
  m_width = width;
  m_height = height;
  m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void XByteImage::fill(std::int32_t width, std::int32_t height, unsigned char value) {
  resize(width, height);
  if (size() > 0) std::memset(pixels(), value, static_cast<std::size_t>(size()));
}
