#include "core/RK_InStream.h"

#include <cstring>

RK_InStream::RK_InStream(const void* data, std::size_t size)
    : m_memory(static_cast<const unsigned char*>(data)), m_remaining(size) {}

RK_InStream::RK_InStream(std::uint64_t file_size) : m_remaining(file_size) {}

std::unique_ptr<RK_InStream> RK_InStream::open_file(const char* path) {
  std::ifstream probe(path, std::ios::binary | std::ios::ate);
  if (!probe) return nullptr;
  const std::streamoff size = probe.tellg();
  if (size < 0) return nullptr;
  probe.seekg(0);
  std::unique_ptr<RK_InStream> stream(new RK_InStream(static_cast<std::uint64_t>(size)));
  stream->m_file = std::move(probe);
  return stream;
}

bool RK_InStream::read(void* dst, std::size_t n) {
  if (m_failed || n > m_remaining) {
    m_failed = true;
    return false;
  }
  if (n == 0) return true;
  if (m_memory) {
    std::memcpy(dst, m_memory, n);
    m_memory += n;
  } else if (!m_file.read(static_cast<char*>(dst), static_cast<std::streamsize>(n))) {
    m_failed = true;
    return false;
  }
  m_remaining -= n;
  return true;
}

bool RK_InStream::can_hold(std::int64_t count, std::size_t bytes_each) const {
  if (count < 0 || m_failed) return false;
  if (bytes_each == 0) return true;
  return static_cast<std::uint64_t>(count) <= m_remaining / bytes_each;
}
