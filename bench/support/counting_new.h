#pragma once
// Replaces the global operator new with one that counts its calls, for
// benchmarks that show a hot path allocates nothing and for the host
// allocation test. Include it in exactly one source file of a program (it
// defines the replacement functions); other files of the program include
// allocation_count.h.
// BenchAllocations() is the number of operator new calls so far,
// BenchLargestAllocation() the largest size asked for.

#include <cstdlib>
#include <new>

#include "bench/support/allocation_count.h"

// The counting operator new hands out malloc blocks, so its deletes free them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  BenchCountAllocation(size);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
