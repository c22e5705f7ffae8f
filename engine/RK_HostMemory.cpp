#include "engine/RK_HostMemory.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

RK_HostMemory::~RK_HostMemory() = default;

bool RK_HostMemory::readable(const void* p, std::size_t n) { return n == 0 || !IsBadReadPtr(p, n); }

bool RK_HostMemory::store(float** dst, float* value) {
  if (IsBadWritePtr(dst, sizeof *dst)) return false;
  *dst = value;
  return true;
}

#else
#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <vector>

namespace {

std::size_t page_size() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// Up to this many pages are probed by one gathering write.
constexpr std::size_t kPagesPerProbe = 1024;

}  // namespace

RK_HostMemory::~RK_HostMemory() {
  for (int fd : m_pipe) {
    if (fd >= 0) close(fd);
  }
}

bool RK_HostMemory::open_pipe() {
  if (m_pipe[0] >= 0) return true;
  if (pipe(m_pipe) != 0) {
    m_pipe[0] = m_pipe[1] = -1;
    return false;
  }
  for (int fd : m_pipe) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return true;
}

void RK_HostMemory::drain() {
  char sink[4096];
  while (read(m_pipe[0], sink, sizeof sink) > 0) {
  }
}

// Readability is a property of whole pages, so one byte of every page the
// range touches is enough: the first byte, then each page start inside it.
bool RK_HostMemory::readable(const void* p, std::size_t n) {
  if (n == 0) return true;
  if (!open_pipe()) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  if (start + n < start) return false;
  const std::size_t page = page_size();
  std::vector<iovec> probes;
  probes.reserve(kPagesPerProbe);
  std::uintptr_t at = start;
  while (at < start + n) {
    probes.push_back({reinterpret_cast<void*>(at), 1});
    at = (at / page + 1) * page;
    if (probes.size() == kPagesPerProbe || at >= start + n) {
      const ssize_t written = writev(m_pipe[1], probes.data(), static_cast<int>(probes.size()));
      drain();
      if (written != static_cast<ssize_t>(probes.size())) return false;
      probes.clear();
    }
  }
  return true;
}

// The kernel performs the store: the value goes into the pipe and is read
// back straight into *dst, which fails with EFAULT on a bad address.
bool RK_HostMemory::store(float** dst, float* value) {
  if (!open_pipe()) return false;
  if (write(m_pipe[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
    drain();
    return false;
  }
  const bool stored = read(m_pipe[0], dst, sizeof value) == static_cast<ssize_t>(sizeof value);
  drain();
  return stored;
}
#endif
