#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/RK_InFile.h"
#include "core/RK_InStream.h"
#include "tools/trainer/TempFolder.h"

namespace {

std::vector<unsigned char> Pattern(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((i * 7919) >> 3);
  return bytes;
}

std::string WriteFile(const TempFolder& folder, const std::vector<unsigned char>& bytes) {
  const std::string path = folder.file("data");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The descriptor numbers of this process that refer to `path`.
std::vector<int> DescriptorsOf(const std::string& path) {
  std::vector<int> found;
  DIR* fds = opendir("/proc/self/fd");
  while (const dirent* entry = readdir(fds)) {
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target)
      found.push_back(std::atoi(entry->d_name));
  }
  closedir(fds);
  return found;
}

// Reads in pieces of awkward sizes that straddle the stream's buffer, then
// one byte past the end.
TEST(InStream, FileReadsMatchTheBytesAcrossTheBufferAndStopAtTheEnd) {
  TempFolder folder;
  const std::vector<unsigned char> bytes = Pattern(3 * RK_InFile::kBufferBytes + 5);
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(WriteFile(folder, bytes).c_str());
  ASSERT_TRUE(in);
  EXPECT_EQ(in->remaining(), bytes.size());
  std::vector<unsigned char> back(bytes.size());
  const std::size_t pieces[] = {
      1, 7, RK_InFile::kBufferBytes - 9, RK_InFile::kBufferBytes + 3, 3, RK_InFile::kBufferBytes};
  std::size_t at = 0;
  for (const std::size_t n : pieces) {
    ASSERT_TRUE(in->read(back.data() + at, n)) << "piece of " << n << " at " << at;
    at += n;
    EXPECT_EQ(in->position(), at);
  }
  ASSERT_EQ(at, bytes.size());
  EXPECT_EQ(back, bytes);
  unsigned char extra = 0;
  EXPECT_FALSE(in->read(&extra, 1));
  EXPECT_TRUE(in->ran_short());
  EXPECT_EQ(in->position(), bytes.size());
}

// position() counts what was consumed; a read or a count beyond the end
// makes the stream short without consuming anything, a negative count
// makes it refuse without being short.
TEST(InStream, PositionAndShortness) {
  const std::vector<unsigned char> bytes = Pattern(10);
  RK_InStream counted(bytes.data(), bytes.size());
  std::int32_t word = 0;
  ASSERT_TRUE(counted.read_value(word));
  EXPECT_FALSE(counted.can_hold(-1, 1));
  EXPECT_FALSE(counted.ran_short());
  EXPECT_TRUE(counted.can_hold(3, 2));
  EXPECT_FALSE(counted.can_hold(4, 2));
  EXPECT_TRUE(counted.ran_short());
  EXPECT_EQ(counted.position(), 4u);

  RK_InStream cut(bytes.data(), bytes.size());
  std::int64_t wide = 0;
  ASSERT_TRUE(cut.read_value(wide));
  EXPECT_FALSE(cut.read_value(word));
  EXPECT_TRUE(cut.ran_short());
  EXPECT_TRUE(cut.failed());
  EXPECT_EQ(cut.position(), 8u);
  EXPECT_EQ(cut.remaining(), 2u);
}

// The one descriptor a file stream holds is closed with the stream and is
// not passed on to programs the host starts.
TEST(InStream, TheFileDescriptorIsNotInheritedAndClosesWithTheStream) {
  TempFolder folder;
  const std::string path = WriteFile(folder, Pattern(16));
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  ASSERT_TRUE(in);
  const std::vector<int> open = DescriptorsOf(path);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(fcntl(open[0], F_GETFD) & FD_CLOEXEC);
  in.reset();
  EXPECT_TRUE(DescriptorsOf(path).empty());
}

// Only a regular file opens. The open runs in a child with an alarm: a FIFO
// without a writer must be refused at once, not waited on.
TEST(InStream, OnlyRegularFilesOpen) {
  TempFolder folder;
  const std::string fifo = folder.file("fifo");
  const std::string dir = folder.file("dir");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (const std::string& path : {fifo, dir, std::string("/dev/zero")}) {
    EXPECT_EXIT(
        {
          alarm(10);
          std::exit(RK_InStream::open_file(path.c_str()) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << path;
  }
  EXPECT_FALSE(RK_InStream::open_file(folder.file("missing").c_str()));
}

}  // namespace
