#pragma once
// RK_InStream: the one input stream every record reader uses. It reads from a
// file opened for binary reading or from a block of memory, and always knows
// how many bytes remain, so readers can check a count from the file against
// what the file could still hold before they allocate anything.
//
// Reads are exact-count: a short read fails, marks the stream failed, and
// every later read fails too. The stream does not own a memory block it reads.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <type_traits>

class RK_InStream {
 public:
  RK_InStream(const void* data, std::size_t size);
  // Opens a file for binary reading; null when it cannot be opened.
  static std::unique_ptr<RK_InStream> open_file(const char* path);
  virtual ~RK_InStream() = default;

  RK_InStream(const RK_InStream&) = delete;
  RK_InStream& operator=(const RK_InStream&) = delete;

  // Reads exactly n bytes into dst; false (and the stream failed) otherwise.
  bool read(void* dst, std::size_t n);
  // Reads one little-endian number of type T.
  template <class T>
  bool read_value(T& value) {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    return read(&value, sizeof value);
  }

  std::uint64_t remaining() const { return m_remaining; }
  bool failed() const { return m_failed; }
  // True when `count` elements of at least `bytes_each` bytes could still be
  // read; false for negative counts. Use before allocating for a count.
  bool can_hold(std::int64_t count, std::size_t bytes_each) const;

 private:
  explicit RK_InStream(std::uint64_t file_size);

  const unsigned char* m_memory = nullptr;
  std::ifstream m_file;
  std::uint64_t m_remaining = 0;
  bool m_failed = false;
};
