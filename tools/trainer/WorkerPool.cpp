/*
 * Runs numbered tasks on waiting threads and the caller, with the counters guarded by one mutex. A
 * run stores the task, raises the generation to wake the workers, takes tasks itself and waits
 * until the finished count reaches the total. The mutex is released while a task runs, so tasks
 * run side by side.
 */
#include "tools/trainer/WorkerPool.h"

#include <algorithm>

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < std::max(1, threads); ++i) m_threads.emplace_back([this] { work_loop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
}

void WorkerPool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_task = &task;
    m_count = count;
    m_next = 0;
    m_finished = 0;
    ++m_generation;
  }
  m_wake.notify_all();
  take_tasks();
  std::unique_lock<std::mutex> lock(m_mutex);
  m_done.wait(lock, [this] { return m_finished == m_count; });
  // The pointer refers to the caller's function, which may be gone after the return; a worker
  // waking late finds null and waits again.
  m_task = nullptr;
}

void WorkerPool::take_tasks() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (m_task != nullptr && m_next < m_count) {
    const std::size_t index = m_next++;
    const std::function<void(std::size_t)>& task = *m_task;
    lock.unlock();
    task(index);
    lock.lock();
    if (++m_finished == m_count) m_done.notify_all();
  }
}

void WorkerPool::work_loop() {
  std::size_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
    }
    take_tasks();
  }
}
