#include "detect/RK_WorkerPool.h"

#include <algorithm>
#include <atomic>

#include "detect/RK_Threads.h"

struct RK_WorkerPool::State {
  // One pool thread: its number (1..kMaxThreads - 1) and the state it serves.
  struct Worker {
    State* owner = nullptr;
    int number = 0;
    RK_Thread thread;
  };

  RK_Lock run_lock;  // one run at a time
  RK_Lock lock;
  RK_Signal wake;
  RK_Signal finished;
  Worker workers[kMaxThreads - 1];
  int started = 0;
  long pid = rk_process_id();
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

  bool called(int worker, unsigned long seen) const { return stopping || (generation != seen && worker <= active); }

  void loop(int worker) {
    unsigned long seen = 0;
    lock.lock();
    for (;;) {
      while (!called(worker, seen)) wake.wait(lock);
      if (stopping) break;
      seen = generation;
      lock.unlock();
      drain(worker);
      lock.lock();
      if (--running == 0) finished.wake_one();
    }
    lock.unlock();
  }

  static void thread_body(void* worker) {
    const Worker& w = *static_cast<const Worker*>(worker);
    w.owner->loop(w.number);
  }

  // Starts pool threads up to `wanted` and returns how many take part: a
  // host that allows no more threads gets fewer, down to none, and the run
  // then has fewer helpers instead of failing.
  int grow(int wanted) {
    while (started < wanted) {
      Worker& w = workers[started];
      w.owner = this;
      w.number = started + 1;
      if (!w.thread.start(&thread_body, &w)) break;
      ++started;
    }
    return std::min(wanted, started);
  }

  // Publishes a run to `workers` pool threads; false when none could start.
  bool publish(int workers_wanted, int items, Task run_task, void* run_context) {
    lock.lock();
    const int helpers = grow(workers_wanted);
    if (helpers > 0) {
      task = run_task;
      context = run_context;
      count = items;
      next.store(0);
      active = helpers;
      running = helpers;
      ++generation;
    }
    lock.unlock();
    return helpers > 0;
  }

  void wait_for_workers() {
    lock.lock();
    while (running != 0) finished.wait(lock);
    lock.unlock();
  }

  void stop() {
    lock.lock();
    stopping = true;
    lock.unlock();
    wake.wake_all();
    for (int i = 0; i < started; ++i) workers[i].thread.join();
  }
};

RK_WorkerPool& RK_WorkerPool::shared() {
  static RK_WorkerPool pool;
  return pool;
}

namespace {
std::atomic<int> g_default_threads{0};  // 0: the machine's cores
}  // namespace

int RK_WorkerPool::default_threads() {
  const int set = g_default_threads.load(std::memory_order_relaxed);
  return std::clamp(set > 0 ? set : rk_core_count(), 1, kMaxThreads);
}

void RK_WorkerPool::set_default_threads(int threads) {
  g_default_threads.store(std::clamp(threads, 0, kMaxThreads), std::memory_order_relaxed);
}

RK_WorkerPool::State* RK_WorkerPool::state() {
  // A state made before a fork belongs to the parent: its threads are not in
  // this process and its locks may be held by them. It is left untouched.
  // Callers may race here on first use: one new state wins, the others are
  // deleted unused (a state starts no thread before its first run).
  const long pid = rk_process_id();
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
  if (!kRK_JoinThreadsAtUnload || !current || current->pid != rk_process_id()) return;
  current->stop();
  delete current;
}

void RK_WorkerPool::run(int threads, int count, Task task, void* context) {
  const int workers = std::min(std::clamp(threads, 1, kMaxThreads), count) - 1;
  if (workers > 0 && run_on_pool(workers, count, task, context)) return;
  for (int item = 0; item < count; ++item) task(context, 0, item);
}

bool RK_WorkerPool::run_on_pool(int workers, int count, Task task, void* context) {
  State& s = *state();
  // A run already under way (another caller thread) keeps the pool: this one
  // then runs on its caller alone rather than wait.
  if (!s.run_lock.try_lock()) return false;
  const bool published = s.publish(workers, count, task, context);
  if (published) {
    s.wake.wake_all();
    s.drain(0);
    s.wait_for_workers();
  }
  s.run_lock.unlock();
  return published;
}
