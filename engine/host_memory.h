#pragma once
// Touching the host's memory without letting a bad address fault the
// process. The exports read the host's pixel buffer and store addresses into
// the host's pointer variables; a host may pass a short buffer or an invalid
// pointer, and the library must report that instead of crashing.
//
// On Linux the kernel does the touching, through process_vm_readv and
// process_vm_writev on the own process: a bad address makes the call fail
// with EFAULT instead of raising a signal. Where the kernel refuses those
// calls (a sandbox's filter), a pipe opened and closed within the same call
// carries the bytes instead. Nothing is kept between calls, so a host that
// forks, closes descriptors it did not open or runs out of descriptors
// cannot break the check or be disturbed by it.
//
// On Windows the pages' protection, as VirtualQuery reports it, decides:
// the memory is touched only when every page in the range allows it. (The
// kernel's process-memory copies would not do there: WriteProcessMemory
// makes a read-only page writable for the copy.)
// Thread safety: the functions keep no state; any thread may call them.

#include <cstddef>

// True when every byte of [p, p + n) can be read.
bool host_readable(const void* p, std::size_t n);
// Stores `value` into *dst; false when the store would fault.
bool host_store(float** dst, float* value);
