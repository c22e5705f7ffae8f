#include "engine/host_memory.h"

#include <cstdint>

#include <errno.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Up to this many pages are probed by one system call (the kernel takes at
// most this many pieces in one transfer).
constexpr std::size_t kPagesPerProbe = 1024;

std::size_t page_size() {
  static const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

enum class Transfer { done, fault, refused };

// EFAULT names a bad address; any other error (a filter's EPERM, ENOSYS,
// ENOMEM) means the kernel would not try.
Transfer outcome(ssize_t moved, std::size_t expected) {
  if (moved == static_cast<ssize_t>(expected)) return Transfer::done;
  return moved >= 0 || errno == EFAULT ? Transfer::fault : Transfer::refused;
}

// Copies bytes between host addresses and the library's own memory through
// the kernel, so that a bad host address fails the copy instead of faulting.
// It uses process_vm_readv/writev on the own process; when those are
// refused it opens a pipe that lives only as long as this object.
class KernelCopy {
 public:
  KernelCopy() = default;
  ~KernelCopy() {
    for (int fd : m_pipe) {
      if (fd >= 0) close(fd);
    }
  }
  KernelCopy(const KernelCopy&) = delete;
  KernelCopy& operator=(const KernelCopy&) = delete;

  // Reads the host pieces, one after another, into `sink` of `bytes` bytes
  // (their total length, at most one pipe buffer).
  bool gather(const iovec* pieces, std::size_t count, void* sink, std::size_t bytes) {
    if (!m_refused) {
      const iovec local = {sink, bytes};
      const Transfer t = outcome(process_vm_readv(getpid(), &local, 1, pieces, count, 0), bytes);
      if (t != Transfer::refused) return t == Transfer::done;
      m_refused = true;
    }
    return open_pipe() && writev(m_pipe[1], pieces, static_cast<int>(count)) == static_cast<ssize_t>(bytes) &&
           read(m_pipe[0], sink, bytes) == static_cast<ssize_t>(bytes);
  }

  // Writes `bytes` bytes from `src` to the host address `dst`.
  bool scatter(const void* src, void* dst, std::size_t bytes) {
    if (!m_refused) {
      const iovec local = {const_cast<void*>(src), bytes};
      const iovec remote = {dst, bytes};
      const Transfer t = outcome(process_vm_writev(getpid(), &local, 1, &remote, 1, 0), bytes);
      if (t != Transfer::refused) return t == Transfer::done;
      m_refused = true;
    }
    return open_pipe() && write(m_pipe[1], src, bytes) == static_cast<ssize_t>(bytes) &&
           read(m_pipe[0], dst, bytes) == static_cast<ssize_t>(bytes);
  }

 private:
  bool open_pipe() {
    if (m_pipe[0] < 0 && pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) m_pipe[0] = m_pipe[1] = -1;
    return m_pipe[0] >= 0;
  }

  bool m_refused = false;
  int m_pipe[2] = {-1, -1};
};

}  // namespace

// Readability is a property of whole pages, so one byte of every page the
// range touches is enough: the first byte, then each page start inside it.
bool host_readable(const void* p, std::size_t n) {
  if (n == 0) return true;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t end = start + n;
  if (end < start) return false;
  const std::size_t page = page_size();
  KernelCopy copy;
  iovec probes[kPagesPerProbe];
  char sink[kPagesPerProbe];
  std::size_t count = 0;
  for (std::uintptr_t at = start; at < end && at >= start; at = at - at % page + page) {
    probes[count++] = {reinterpret_cast<void*>(at), 1};
    if (count == kPagesPerProbe) {
      if (!copy.gather(probes, count, sink, count)) return false;
      count = 0;
    }
  }
  return count == 0 || copy.gather(probes, count, sink, count);
}

bool host_store(float** dst, float* value) {
  KernelCopy copy;
  return copy.scatter(&value, dst, sizeof value);
}
