#pragma once
// What the host runner needs from its platform: loading the library and
// resolving its exports by name, and memory a well-behaved host would never
// hand over (a page that cannot be written, bytes followed by a page that
// cannot be read). library_loader_posix.cpp and library_loader_win32.cpp
// implement it with dlopen/mmap and LoadLibrary/VirtualAlloc.

#include <cstddef>

// The library's handle, or null (with a message on stderr).
void* library_open(const char* path);
// The export's address, or null.
void* library_symbol(void* library, const char* name);
// True when the library was unloaded.
bool library_close(void* library);

// One page the process may read but not write.
void* readonly_page();
// `size` readable, writable bytes directly followed by a page that can be
// neither read nor written.
unsigned char* bytes_before_hole(std::size_t size);
