#include "engine/host_memory.h"

#include <windows.h>

#include <cstdint>

namespace {

constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// True when every page of [p, p + n) is committed with one of the `wanted`
// protections and is neither a guard page nor inaccessible. The walk goes
// region by region, as VirtualQuery reports them, so a large buffer costs a
// few queries, and it never touches the memory itself (a guard page stays
// armed for its owner).
bool pages_allow(const void* p, std::size_t n, DWORD wanted) {
  if (n == 0) return true;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t end = start + n;
  if (end < start) return false;
  for (std::uintptr_t at = start; at < end;) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0) return false;
    if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
        (region.Protect & wanted) == 0) {
      return false;
    }
    const std::uintptr_t region_end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (region_end <= at) return false;
    at = region_end;
  }
  return true;
}

}  // namespace

bool host_readable(const void* p, std::size_t n) { return pages_allow(p, n, kReadable); }

bool host_store(float** dst, float* value) {
  if (!pages_allow(dst, sizeof *dst, kWritable)) return false;
  *dst = value;
  return true;
}
