#pragma once
// RK_WorkerPool: the library's own worker threads for searches that split
// into independent items (the scales of a cascade search).
//
// The threads start on first use and wait between runs; where the host
// lets fewer start (a limit on threads), a run uses those it has, or none. run() hands items
// 0..count-1 out one at a time, in increasing order, to the calling thread
// and up to threads - 1 workers; it returns when every item is done. Which
// thread runs an item varies, so callers write each item's results to that
// item's own place.
//
// Fork: a child process has only the thread that forked. A pool used in a
// child forgets the parent's threads and state without touching them (they
// and their lock are left as the fork copied them) and starts its own.
// The pool is process-wide (shared()); its destructor stops and joins the
// threads, except in a child, where they do not exist, and on Windows, where
// it runs under the loader lock at DLL unload: there the threads are left
// waiting (RK_Threads.h). Tasks do not throw.
// Thread safety: any thread may call run(); while one run has the pool's
// threads, another runs all its items on its own calling thread.

#include <atomic>
#include <cstddef>

class RK_WorkerPool {
 public:
  // A task runs one item; `worker` is 0 for the caller and 1..threads-1 for
  // the pool's threads, so a task may keep per-worker scratch.
  using Task = void (*)(void* context, int worker, int item);

  static RK_WorkerPool& shared();
  // The number of threads a search uses by default: the cores the process
  // may run on (its CPU affinity), at most kMaxThreads, or the limit set below.
  static int default_threads();
  static constexpr int kMaxThreads = 8;
  // Sets the default (1..kMaxThreads); 0 returns to the process's cores.
  // For benchmarks and tests that time or compare thread counts.
  static void set_default_threads(int threads);

  // Runs `task` on items 0..count-1 with at most `threads` threads (clamped
  // to 1..kMaxThreads; 1 runs everything on the caller, as does a run while
  // another is under way).
  void run(int threads, int count, Task task, void* context);

  RK_WorkerPool() = default;
  ~RK_WorkerPool();
  RK_WorkerPool(const RK_WorkerPool&) = delete;
  RK_WorkerPool& operator=(const RK_WorkerPool&) = delete;

 private:
  struct State;
  State* state();
  // Runs the items on the caller and `workers` pool threads; false, having
  // run nothing, when another run holds the pool or there are no threads.
  bool run_on_pool(int workers, int count, Task task, void* context);

  std::atomic<State*> m_state{nullptr};
};
