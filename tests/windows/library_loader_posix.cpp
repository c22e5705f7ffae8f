/*
 * Implements the loader with dlopen and makes its forbidden memory from anonymous mmap pages whose
 * access mprotect then reduces.
 */
#include "tests/windows/library_loader.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::size_t page_size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void* map_pages(std::size_t pages) {
  void* p = mmap(nullptr, pages * page_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, while the callers test for null.
  return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void* library_open(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) std::fprintf(stderr, "dlopen: %s\n", dlerror());
  return library;
}

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

bool library_close(void* library) { return dlclose(library) == 0; }

void* readonly_page() {
  void* page = map_pages(1);
  return page && mprotect(page, page_size(), PROT_READ) == 0 ? page : nullptr;
}

unsigned char* bytes_before_hole(std::size_t size) {
  const std::size_t page = page_size();
  // Rounds up to whole pages and adds one for the hole: 5000 bytes on 4096-byte pages take 2 + 1 =
  // 3, and the block starts at 8192 - 5000 = 3192.
  const std::size_t pages = (size + page - 1) / page + 1;
  auto* base = static_cast<unsigned char*>(map_pages(pages));
  if (!base || mprotect(base + (pages - 1) * page, page, PROT_NONE) != 0) return nullptr;
  return base + (pages - 1) * page - size;
}
