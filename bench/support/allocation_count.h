#pragma once
// The allocation counter of the counting operator new (counting_new.h).
// Include this alone in the further source files of a benchmark program
// whose one other file includes counting_new.h. BenchAllocations() is the
// number of operator new calls so far; BenchCountsAllocations() checks that
// the counting operator new is really linked in, so that a count of 0 means
// something. BenchLargestAllocation() is the size of the largest block
// asked for since BenchForgetLargest().

#include <atomic>
#include <cstddef>

inline std::atomic<long> g_bench_allocations{0};
inline std::atomic<std::size_t> g_bench_largest{0};

inline long BenchAllocations() { return g_bench_allocations.load(std::memory_order_relaxed); }

inline std::size_t BenchLargestAllocation() { return g_bench_largest.load(std::memory_order_relaxed); }
inline void BenchForgetLargest() { g_bench_largest.store(0, std::memory_order_relaxed); }

inline void BenchCountAllocation(std::size_t size) {
  g_bench_allocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t largest = g_bench_largest.load(std::memory_order_relaxed);
  while (size > largest && !g_bench_largest.compare_exchange_weak(largest, size, std::memory_order_relaxed)) {
  }
}

inline bool BenchCountsAllocations() {
  const long before = BenchAllocations();
  // Stored through a volatile pointer so that the allocation is not elided.
  static int* volatile probe = nullptr;
  probe = new int(0);
  delete probe;
  return BenchAllocations() != before;
}
