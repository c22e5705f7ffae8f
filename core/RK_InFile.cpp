#include "core/RK_InFile.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "core/read_only_descriptor.h"

namespace {

// Up to n bytes, read again when a signal interrupts: the count, 0 at the end
// of the file, negative on an error.
std::int64_t read_retrying(int descriptor, unsigned char* dst, std::size_t n) {
  for (;;) {
    const std::int64_t got = read_some(descriptor, dst, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

std::unique_ptr<RK_InFile> RK_InFile::open(const char* path) {
  std::unique_ptr<RK_InFile> file(new RK_InFile());
  file->m_descriptor = open_read_only(path);
  if (file->m_descriptor < 0 || !regular_file_size(file->m_descriptor, file->m_size)) return nullptr;
  file->m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file->m_size, kBufferBytes)));
  return file;
}

RK_InFile::~RK_InFile() {
  if (m_descriptor >= 0) close_descriptor(m_descriptor);
}

bool RK_InFile::read(void* dst, std::size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  while (n > 0) {
    if (m_next == m_end) {
      if (n >= m_buffer.size()) return read_direct(out, n);
      if (!refill()) return false;
    }
    const std::size_t part = std::min(n, m_end - m_next);
    std::memcpy(out, m_buffer.data() + m_next, part);
    m_next += part;
    out += part;
    n -= part;
  }
  return true;
}

bool RK_InFile::refill() {
  const std::int64_t got = read_retrying(m_descriptor, m_buffer.data(), m_buffer.size());
  m_next = 0;
  m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
  return got > 0;
}

bool RK_InFile::read_direct(unsigned char* dst, std::size_t n) {
  while (n > 0) {
    const std::int64_t got = read_retrying(m_descriptor, dst, n);
    if (got <= 0) return false;
    dst += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}
