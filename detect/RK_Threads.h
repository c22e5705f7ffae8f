#pragma once
// The few thread primitives the worker pool needs, one implementation per
// platform with the same members:
//   RK_Lock    a mutual-exclusion lock: lock(), unlock(), try_lock().
//   RK_Signal  a condition to wait for: wait(held) with `held` locked by the
//              caller (it may wake without a cause, so callers test their
//              condition again), wake_one(), wake_all().
//   RK_Thread  one thread running body(arg): start() is false when the host
//              lets no more threads start; join() waits for its end. It is
//              not copied (the thread may hold its address).
//   rk_process_id()  the calling process's id (the pool's fork check).
//   rk_core_count()  the processors this process may run on, 0 when unknown.
//   kRK_JoinThreadsAtUnload  whether the pool may wait for its threads while
//              the library is being unloaded. Windows unloads a DLL under the
//              loader lock, which every exiting thread needs: joining there
//              would never end, so the threads are left where they wait.
// Thread safety: as the platform's own primitives.
#if defined(_WIN32)
#include "detect/RK_Threads_win32.h"
#else
#include "detect/RK_Threads_posix.h"
#endif
