#pragma once
// The operating system's file descriptors as RK_InFile uses them: opened for
// reading without blocking and without being inherited, checked to be a
// regular file, read and closed. read_only_descriptor_posix.cpp and
// read_only_descriptor_win32.cpp implement them.
// Thread safety: as the system calls beneath.

#include <cstddef>
#include <cstdint>

// A descriptor for reading `path`, negative when it cannot be opened.
int open_read_only(const char* path);
// True, with the size, when the descriptor is a regular file's.
bool regular_file_size(int descriptor, std::uint64_t& size);
// Up to n bytes: the count, 0 at the end of the file, negative on an error
// (errno says which; EINTR when a signal interrupted the read).
std::int64_t read_some(int descriptor, unsigned char* dst, std::size_t n);
void close_descriptor(int descriptor);
