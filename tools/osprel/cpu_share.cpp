#include "tools/osprel/cpu_share.h"

#include <sched.h>

std::vector<int> cpu_share(const std::vector<int>& allowed, int worker, int workers) {
  const int count = static_cast<int>(allowed.size());
  if (count == 0 || workers < 1 || worker < 0) return {};
  if (workers >= count) return {allowed[static_cast<std::size_t>(worker % count)]};
  const auto begin = allowed.begin() + static_cast<long>(worker) * count / workers;
  const auto end = allowed.begin() + static_cast<long>(worker + 1) * count / workers;
  return std::vector<int>(begin, end);
}

bool take_cpu_share(int worker, int workers) {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  }
  const std::vector<int> share = cpu_share(allowed, worker, workers);
  if (share.empty()) return false;
  CPU_ZERO(&set);
  for (int cpu : share) CPU_SET(cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
#else
  (void)worker;
  (void)workers;
  return false;
#endif
}
