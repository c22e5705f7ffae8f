#pragma once
// WorkerPool: a fixed set of threads that run numbered tasks. `run` hands
// out the task numbers 0 .. count-1 to the threads and to the caller's
// thread and returns when every task is done. Results must go to per-task
// places and be combined by the caller in task order: then they do not
// depend on which thread ran which task, nor on the number of threads.
//
// The pool owns its threads and joins them when destroyed. Thread safety:
// `run` is called from one thread at a time.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  // `threads` threads in all, counting the caller's (at least 1).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int threads() const { return static_cast<int>(m_threads.size()) + 1; }
  void run(std::size_t count, const std::function<void(std::size_t)>& task);

 private:
  void work_loop();
  void take_tasks();

  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  const std::function<void(std::size_t)>* m_task = nullptr;
  std::size_t m_count = 0;
  std::size_t m_next = 0;
  std::size_t m_finished = 0;
  std::size_t m_generation = 0;
  bool m_stop = false;
};
