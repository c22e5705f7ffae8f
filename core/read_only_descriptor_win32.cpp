#include "core/read_only_descriptor.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>

// Windows has no FIFOs to block on; a handle that is not inherited suffices.
int open_read_only(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

bool regular_file_size(int descriptor, std::uint64_t& size) {
  struct _stati64 info;
  if (_fstati64(descriptor, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG || info.st_size < 0) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

// _read takes an unsigned count: at most 1 GiB at a time.
std::int64_t read_some(int descriptor, unsigned char* dst, std::size_t n) {
  return _read(descriptor, dst, static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)));
}

void close_descriptor(int descriptor) { _close(descriptor); }
