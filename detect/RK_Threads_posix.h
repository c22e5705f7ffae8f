#pragma once
// RK_Threads.h over the C++ standard library's threads (see there).

#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

class RK_Lock {
 public:
  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

 private:
  friend class RK_Signal;
  std::mutex m_mutex;
};

class RK_Signal {
 public:
  void wait(RK_Lock& held) {
    std::unique_lock<std::mutex> hold(held.m_mutex, std::adopt_lock);
    m_condition.wait(hold);
    hold.release();
  }
  void wake_one() { m_condition.notify_one(); }
  void wake_all() { m_condition.notify_all(); }

 private:
  std::condition_variable m_condition;
};

class RK_Thread {
 public:
  using Body = void (*)(void* arg);

  // std::thread throws when the host allows no more threads.
  bool start(Body body, void* arg) {
    try {
      m_thread = std::thread(body, arg);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  void join() { m_thread.join(); }

 private:
  std::thread m_thread;
};

inline long rk_process_id() { return static_cast<long>(getpid()); }
// The cores this process may run on: its CPU affinity where the system tells
// it (a host pinned to some cores, or a batch worker given its share, gets
// that many threads), else every core of the machine.
inline int rk_core_count() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
  return static_cast<int>(std::thread::hardware_concurrency());
}
constexpr bool kRK_JoinThreadsAtUnload = true;
