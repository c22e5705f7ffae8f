/*
 * Implements the loader with LoadLibrary and makes its forbidden memory from VirtualAlloc pages,
 * either created read-only or closed afterwards by VirtualProtect.
 */
#include "tests/windows/library_loader.h"

#include <windows.h>

#include <cstdio>

namespace {

std::size_t page_size() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

}  // namespace

void* library_open(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (!library) std::fprintf(stderr, "LoadLibrary: error %lu\n", GetLastError());
  return reinterpret_cast<void*>(library);
}

void* library_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool library_close(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

void* readonly_page() { return VirtualAlloc(nullptr, page_size(), MEM_RESERVE | MEM_COMMIT, PAGE_READONLY); }

unsigned char* bytes_before_hole(std::size_t size) {
  const std::size_t page = page_size();
  const std::size_t pages = (size + page - 1) / page + 1;
  auto* base = static_cast<unsigned char*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  // VirtualProtect fails without a place to store the previous protection, so old is passed
  // although its value is not used.
  if (!base || !VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old)) return nullptr;
  // Pushes the block against the closed page: 100 bytes on 4096-byte pages start at offset 3996.
  return base + (pages - 1) * page - size;
}
