// Checks the worker pool on the platform's own threads, where the Linux unit
// tests do not run (the Windows build, under Wine): every item runs exactly
// once, on a valid worker, with more than one thread taking part when more
// are asked for, run after run; a run nested inside a run stays on its
// caller. Prints each failure and exits 1 on any.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "detect/RK_WorkerPool.h"

namespace {

struct Run {
  int threads = 1;
  std::vector<std::atomic<int>> done;
  std::vector<int> worker_of;
  std::atomic<int> workers_seen{0};  // bit per worker

  Run(int thread_count, int items) : threads(thread_count), done(items), worker_of(items, -1) {}
};

// Item 0 waits (up to two seconds) until another worker has taken an item,
// so a pool whose threads never run shows as one worker.
void task(void* context, int worker, int item) {
  Run& run = *static_cast<Run*>(context);
  run.workers_seen.fetch_or(1 << worker);
  if (item == 0 && run.threads > 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (run.workers_seen.load() == 1 && std::chrono::steady_clock::now() < until) {
    }
  }
  run.done[item].fetch_add(1);
  run.worker_of[item] = worker;
}

int g_failures = 0;

void check(bool ok, const char* what, int threads, int attempt) {
  if (ok) return;
  std::printf("FAIL: %s (threads %d, run %d)\n", what, threads, attempt);
  ++g_failures;
}

void one_run(int threads, int attempt) {
  const int items = 40;
  Run run(threads, items);
  RK_WorkerPool::shared().run(threads, items, &task, &run);
  bool once = true, valid = true;
  for (int i = 0; i < items; ++i) {
    once = once && run.done[i].load() == 1;
    valid = valid && run.worker_of[i] >= 0 && run.worker_of[i] < threads;
  }
  check(once, "every item runs exactly once", threads, attempt);
  check(valid, "every item runs on a worker of the run", threads, attempt);
  check(threads == 1 || run.workers_seen.load() != 1, "more than the caller takes part", threads, attempt);
}

struct Nested {
  std::atomic<int> inner_workers{0};  // bits of the inner runs' workers
};

void inner_task(void* context, int worker, int) {
  static_cast<Nested*>(context)->inner_workers.fetch_or(1 << worker);
}

void outer_task(void* context, int, int) { RK_WorkerPool::shared().run(4, 8, &inner_task, context); }

}  // namespace

int main() {
  for (int attempt = 0; attempt < 25; ++attempt) {
    for (int threads = 1; threads <= RK_WorkerPool::kMaxThreads; ++threads) one_run(threads, attempt);
  }
  Nested nested;
  RK_WorkerPool::shared().run(2, 2, &outer_task, &nested);
  check(nested.inner_workers.load() == 1, "a run inside a run stays on its caller", 4, 0);
  std::printf("default threads: %d\n", RK_WorkerPool::default_threads());
  std::printf("%s\n", g_failures == 0 ? "all passed" : "failures");
  return g_failures == 0 ? 0 : 1;
}
