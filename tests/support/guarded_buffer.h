#pragma once
// A buffer of `size` bytes that ends exactly where an inaccessible page
// begins, so reading one byte past its end faults: the fixture for the
// library's guards around host memory.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size) : m_page(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    m_pages = (size + m_page - 1) / m_page + 1;
    m_base = static_cast<unsigned char*>(
        mmap(nullptr, m_pages * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(m_base + (m_pages - 1) * m_page, m_page, PROT_NONE);
    m_data = m_base + (m_pages - 1) * m_page - size;
    std::memset(m_data, 0x5a, size);
  }
  ~GuardedBuffer() { munmap(m_base, m_pages * m_page); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  unsigned char* data() const { return m_data; }
  // The first byte that cannot be touched.
  unsigned char* end() const { return m_base + (m_pages - 1) * m_page; }

 private:
  std::size_t m_page;
  std::size_t m_pages = 0;
  unsigned char* m_base = nullptr;
  unsigned char* m_data = nullptr;
};
