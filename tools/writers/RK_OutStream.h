#pragma once
// RK_OutStream: the byte sink the record writers fill. It collects the bytes
// in memory; tests read them back through RK_InStream and the model-building
// tools save them to a file. Numbers are written little-endian, as stored in
// memory on the platforms the library supports.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class RK_OutStream {
 public:
  void write(const void* src, std::size_t n);
  template <class T>
  void write_value(T value) {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    if constexpr (std::is_same<T, bool>::value) {
      const std::uint8_t byte = value ? 1 : 0;
      write(&byte, 1);
    } else {
      write(&value, sizeof value);
    }
  }

  const std::vector<unsigned char>& bytes() const { return m_bytes; }
  std::size_t size() const { return m_bytes.size(); }
  // Writes the collected bytes to `path`; false when the file cannot be written.
  bool save(const std::string& path) const;

 private:
  std::vector<unsigned char> m_bytes;
};
