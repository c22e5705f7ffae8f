#pragma once
// Caps the test process's address space at what it uses now plus
// `extra_bytes`, so that a reader trusting a huge count fails the test by
// running out of memory instead of passing. Under AddressSanitizer, whose
// shadow memory reserves far more address space, nothing is capped.

#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

inline void LimitAddressSpaceToCurrentPlus(std::size_t extra_bytes) {
#if !defined(__SANITIZE_ADDRESS__)
  std::ifstream status("/proc/self/status");
  std::string line;
  std::size_t vm_kb = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) vm_kb = std::strtoul(line.c_str() + 7, nullptr, 10);
  }
  const rlimit limit = {vm_kb * 1024 + extra_bytes, vm_kb * 1024 + extra_bytes};
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)extra_bytes;
#endif
}
