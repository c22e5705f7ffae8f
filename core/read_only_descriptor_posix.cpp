#include "core/read_only_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer; on the
// regular file that is all RK_InFile then reads, it changes nothing.
int open_read_only(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

bool regular_file_size(int descriptor, std::uint64_t& size) {
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return false;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::int64_t read_some(int descriptor, unsigned char* dst, std::size_t n) { return read(descriptor, dst, n); }

void close_descriptor(int descriptor) { close(descriptor); }
