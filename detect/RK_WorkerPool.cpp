#include "detect/RK_WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

// MinGW's win32 thread model has no std::thread or std::mutex: there every
// run stays on its calling thread (the same results, one core).
#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)
#define RK_POOL_THREADS 0
#else
#define RK_POOL_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

#ifdef _WIN32
#include <process.h>
#define RK_GETPID _getpid
#else
#include <unistd.h>
#define RK_GETPID getpid
#endif

#if RK_POOL_THREADS
struct RK_WorkerPool::State {
  std::mutex run_lock;  // one run at a time
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  std::vector<std::thread> threads;
  long pid = RK_GETPID();
  bool stopping = false;
  // The current run, published under `lock`.
  unsigned long generation = 0;
  int active = 0;   // pool threads taking part (worker numbers 1..active)
  int running = 0;  // pool threads not yet done with the current run
  Task task = nullptr;
  void* context = nullptr;
  int count = 0;
  std::atomic<int> next{0};

  void drain(int worker) {
    for (int item = next.fetch_add(1); item < count; item = next.fetch_add(1)) task(context, worker, item);
  }

  void loop(int worker) {
    unsigned long seen = 0;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return stopping || (generation != seen && worker <= active); });
      if (stopping) return;
      seen = generation;
      hold.unlock();
      drain(worker);
      hold.lock();
      if (--running == 0) finished.notify_one();
    }
  }

  // Starts pool threads up to `workers` and returns how many there are: a
  // host that allows no more threads (the start throws) gets fewer, down to
  // none, and the run then has fewer helpers instead of failing.
  int grow(int workers) {
    try {
      while (static_cast<int>(threads.size()) < workers) {
        const int worker = static_cast<int>(threads.size()) + 1;
        threads.emplace_back([this, worker] { loop(worker); });
      }
    } catch (const std::exception&) {
    }
    return std::min(workers, static_cast<int>(threads.size()));
  }

  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) t.join();
  }
};

#else
struct RK_WorkerPool::State {
  long pid = RK_GETPID();
};
#endif

RK_WorkerPool& RK_WorkerPool::shared() {
  static RK_WorkerPool pool;
  return pool;
}

namespace {
std::atomic<int> g_default_threads{0};  // 0: the machine's cores
}  // namespace

int RK_WorkerPool::default_threads() {
#if RK_POOL_THREADS
  const int set = g_default_threads.load(std::memory_order_relaxed);
  const int threads = set > 0 ? set : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, kMaxThreads);
#else
  return 1;
#endif
}

void RK_WorkerPool::set_default_threads(int threads) {
  g_default_threads.store(std::clamp(threads, 0, kMaxThreads), std::memory_order_relaxed);
}

RK_WorkerPool::State* RK_WorkerPool::state() {
  // A state made before a fork belongs to the parent: its threads are not in
  // this process and its locks may be held by them. It is left untouched.
  // Callers may race here on first use: one new state wins, the others are
  // deleted unused (a state starts no thread before its first run).
  const long pid = RK_GETPID();
  State* current = m_state.load();
  while (!current || current->pid != pid) {
    State* fresh = new State;
    if (m_state.compare_exchange_strong(current, fresh)) return fresh;
    delete fresh;
  }
  return current;
}

RK_WorkerPool::~RK_WorkerPool() {
  State* current = m_state.load();
  if (!current || current->pid != RK_GETPID()) return;
#if RK_POOL_THREADS
  current->stop();
#endif
  delete current;
}

void RK_WorkerPool::run(int threads, int count, Task task, void* context) {
  const int workers = std::min(std::clamp(threads, 1, kMaxThreads), count) - 1;
  if (workers > 0 && run_on_pool(workers, count, task, context)) return;
  for (int item = 0; item < count; ++item) task(context, 0, item);
}

bool RK_WorkerPool::run_on_pool(int workers, int count, Task task, void* context) {
#if RK_POOL_THREADS
  State& s = *state();
  // A run already under way (another caller thread) keeps the pool: this one
  // then runs on its caller alone rather than wait.
  std::unique_lock<std::mutex> one_run(s.run_lock, std::try_to_lock);
  if (!one_run.owns_lock()) return false;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    workers = s.grow(workers);
    if (workers == 0) return false;
    s.task = task;
    s.context = context;
    s.count = count;
    s.next.store(0);
    s.active = workers;
    s.running = workers;
    ++s.generation;
  }
  s.wake.notify_all();
  s.drain(0);
  std::unique_lock<std::mutex> hold(s.lock);
  s.finished.wait(hold, [&] { return s.running == 0; });
  return true;
#else
  (void)workers, (void)count, (void)task, (void)context;
  return false;
#endif
}
