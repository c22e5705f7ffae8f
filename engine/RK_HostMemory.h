#pragma once
// RK_HostMemory: touches the host's memory without letting a bad address
// fault the process. The exports read the host's pixel buffer and store
// addresses into the host's pointer variables; a host may pass a short
// buffer or an invalid pointer, and the library must report that instead of
// crashing.
//
// On Linux the kernel does the touching: bytes go through a private pipe, and
// a bad address makes the system call fail with EFAULT instead of raising a
// signal. The pipe is opened on first use and closed with the object.
// Thread safety: none (one engine, one thread).

#include <cstddef>

class RK_HostMemory {
 public:
  RK_HostMemory() = default;
  ~RK_HostMemory();
  RK_HostMemory(const RK_HostMemory&) = delete;
  RK_HostMemory& operator=(const RK_HostMemory&) = delete;

  // True when every byte of [p, p + n) can be read.
  bool readable(const void* p, std::size_t n);
  // Stores `value` into *dst; false when the store would fault.
  bool store(float** dst, float* value);

 private:
  bool open_pipe();
  void drain();

  int m_pipe[2] = {-1, -1};
};
