/*
 * Gives the worker pool the same members as the POSIX header, so its code needs no platform
 * branches. RK_Signal reaches into RK_Lock because a wait must release and retake that very lock.
 * RK_Thread hands its own address to the thread it starts, so the object must stay in place while
 * entry() reads it.
 */
#pragma once
// RK_Threads.h over Win32 threads, slim reader/writer locks and condition
// variables (see there). MinGW's win32 thread model has no std::thread or
// std::mutex, so nothing here comes from the C++ library.

#include <windows.h>

class RK_Lock {
 public:
  void lock() { AcquireSRWLockExclusive(&m_lock); }
  void unlock() { ReleaseSRWLockExclusive(&m_lock); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&m_lock) != 0; }

 private:
  friend class RK_Signal;
  SRWLOCK m_lock = SRWLOCK_INIT;
};

class RK_Signal {
 public:
  // Releasing the lock and going to sleep are one atomic step, so a wake sent after the caller's
  // test under the lock is not lost. Flags of 0 mean the lock is held exclusively, as lock() takes
  // it.
  void wait(RK_Lock& held) { SleepConditionVariableSRW(&m_condition, &held.m_lock, INFINITE, 0); }
  void wake_one() { WakeConditionVariable(&m_condition); }
  void wake_all() { WakeAllConditionVariable(&m_condition); }

 private:
  CONDITION_VARIABLE m_condition = CONDITION_VARIABLE_INIT;
};

class RK_Thread {
 public:
  using Body = void (*)(void* arg);

  RK_Thread() = default;
  RK_Thread(const RK_Thread&) = delete;
  RK_Thread& operator=(const RK_Thread&) = delete;

  bool start(Body body, void* arg) {
    // Both fields are set before CreateThread because the new thread may read them at once.
    m_body = body;
    m_arg = arg;
    m_handle = CreateThread(nullptr, 0, &RK_Thread::entry, this, 0, nullptr);
    return m_handle != nullptr;
  }
  void join() {
    WaitForSingleObject(m_handle, INFINITE);
    CloseHandle(m_handle);
    m_handle = nullptr;
  }

 private:
  static DWORD WINAPI entry(void* self) {
    const RK_Thread& thread = *static_cast<const RK_Thread*>(self);
    thread.m_body(thread.m_arg);
    return 0;
  }

  Body m_body = nullptr;
  void* m_arg = nullptr;
  HANDLE m_handle = nullptr;
};

inline long rk_process_id() { return static_cast<long>(GetCurrentProcessId()); }
inline int rk_core_count() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}
constexpr bool kRK_JoinThreadsAtUnload = false;
