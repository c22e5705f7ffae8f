#pragma once
// How batch workers split the processors they may run on. The library's head
// search starts one thread per processor the process may use, so workers
// that each keep every processor would run twice as many threads as there are
// cores; each worker instead takes its own share of the processors.

#include <vector>

// The share of `allowed` (processor numbers) that worker `worker` of
// `workers` takes: consecutive slices as even as they can be, or, with more
// workers than processors, one processor each, round the list.
std::vector<int> cpu_share(const std::vector<int>& allowed, int worker, int workers);

// Restricts the calling process to its share of the processors it may run
// on now; false (nothing changed) where the system does not tell or refuses.
bool take_cpu_share(int worker, int workers);
