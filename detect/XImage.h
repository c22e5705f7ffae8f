#pragma once
// XImage and XByteImage: the neural face finder's own images.
//
// XImage is the base: an optional name (copied, empty for none) and a kind
// code (0 for XImage, 1 for XByteImage). XByteImage adds a width x height
// block of bytes, row-major with row 0 first (top-down), which it owns.
// The finder keeps its masks in XByteImages and builds its pyramid levels and
// found-area mask in them; the caller's picture itself is never copied into
// one. Thread safety: none.

#include <cstdint>
#include <string>
#include <vector>

class XImage {
 public:
  explicit XImage(const char* name = nullptr) : m_name(name ? name : "") {}
  virtual ~XImage() = default;
  XImage(const XImage&) = delete;
  XImage& operator=(const XImage&) = delete;

  virtual int kind() const { return 0; }
  const std::string& name() const { return m_name; }

 private:
  std::string m_name;
};

class XByteImage : public XImage {
 public:
  explicit XByteImage(const char* name = nullptr) : XImage(name) {}

  int kind() const override { return 1; }

  // Gives the image width x height pixels (none when either is 0 or less).
  // The block is reallocated only when it has never been that large; the
  // contents are undefined until written.
  void resize(std::int32_t width, std::int32_t height);
  // resize, then every pixel set to `value`.
  void fill(std::int32_t width, std::int32_t height, unsigned char value);

  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }
  std::int32_t size() const { return m_width * m_height; }
  unsigned char* pixels() { return m_pixels.data(); }
  const unsigned char* pixels() const { return m_pixels.data(); }
  unsigned char* row(std::int32_t y) { return m_pixels.data() + static_cast<std::int64_t>(y) * m_width; }
  const unsigned char* row(std::int32_t y) const { return m_pixels.data() + static_cast<std::int64_t>(y) * m_width; }

 private:
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::vector<unsigned char> m_pixels;
};
