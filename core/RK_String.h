#pragma once
// RK_String: a byte string of `len` bytes (text plus terminating NUL) in a
// heap buffer it owns. A change whose text fits the buffer is written into
// it; a longer one allocates a buffer of the new exact size. Labels copied
// from call to call therefore allocate nothing once they exist. No encoding
// is interpreted.
//
// Equality follows the library's label rule: a compared text ends at its
// first NUL or newline, so "RIGHT EYE\n" equals a string holding "RIGHT EYE".
// Floats are formatted by truncation in 32-bit arithmetic ("1.149" for 1.15
// with three digits). Thread safety: none.

#include <cstddef>
#include <cstdint>

class RK_InStream;
class RK_Vector3D;

class RK_String {
 public:
  static constexpr std::size_t kMinRecordBytes = 5;

  RK_String();
  RK_String(const char* text);  // NOLINT: implicit from text, like the rest of the library
  RK_String(const RK_String& other);
  explicit RK_String(int value);
  RK_String(float value, int digits);
  RK_String(const RK_Vector3D& v, int digits);
  virtual ~RK_String();

  RK_String& operator=(const char* text);
  RK_String& operator=(const RK_String& other);

  RK_String& operator+=(const char* text);
  RK_String& operator+=(const RK_String& other);
  RK_String& operator+=(char c);
  RK_String operator+(const RK_String& other) const;
  RK_String operator+(const char* text) const;

  void append_int(int value);
  void append_float(float value, int digits);

  int length() const { return m_len - 1; }
  const char* text() const { return m_data; }
  void clear();

  bool operator==(const char* text) const;
  bool operator==(const RK_String& other) const { return *this == other.m_data; }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator!=(const RK_String& other) const { return !(*this == other); }

  // String record: int32 byte count including the NUL, then the bytes.
  RK_InStream* read(RK_InStream& in);

 private:
  void replace(const char* a, std::size_t na, const char* b, std::size_t nb);
  bool inside(const char* p) const;

  std::int32_t m_len = 1;
  char* m_data = nullptr;
  std::size_t m_size = 0;  // bytes of the buffer, at least m_len
};
