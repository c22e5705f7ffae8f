#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/host/host_library.h"
#include "tests/support/memory_limit.h"
#include "tools/trainer/TempFolder.h"

namespace {

const std::string kHeadSearchFile = std::string(OSPREL_BINARY_DIR) + "/models/HS.data";

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A private folder holding one data file under the name the library looks for.
class ModelDir {
 public:
  const char* write(const char* name, const std::vector<unsigned char>& bytes, std::size_t n) {
    std::ofstream(file(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
    return path();
  }
  const char* path() const { return m_folder.path().c_str(); }
  std::string file(const char* name) const { return m_folder.file(name); }
  // Cuts the named file down to its first n bytes.
  const char* cut(const char* name, std::size_t n) {
    EXPECT_EQ(truncate(file(name).c_str(), static_cast<off_t>(n)), 0);
    return path();
  }

 private:
  TempFolder m_folder;
};

std::vector<unsigned char> KtrPrefix(const std::vector<unsigned char>& cascade) {
  std::vector<unsigned char> bytes = {1, 0, 0, 0};
  bytes.insert(bytes.end(), cascade.begin(), cascade.end());
  bytes.insert(bytes.end(), cascade.begin(), cascade.end());
  return bytes;
}

TEST(DataFiles, TheBuiltHeadSearchFileLoads) {
  ASSERT_FALSE(ReadFile(kHeadSearchFile).empty()) << "the build makes " << kHeadSearchFile;
  HostLibrary lib;
  ModelDir dir;
  EXPECT_EQ(lib.Initialize(dir.write("HS.data", ReadFile(kHeadSearchFile), ReadFile(kHeadSearchFile).size()), 0), 1);
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded");
  EXPECT_EQ(lib.Initialize("/nonexistent-osprel-models", 1), 1) << "loading is sticky";
  EXPECT_EQ(lib.NumOfAnnotations(), -1);
  EXPECT_EQ(lib.last_error(), "PV_NumOfAnnotations Error! Osprel initialized without fine detail")
      << "a later call changes nothing, not even the flag";
}

// Every strict prefix of a valid HS.data, and of a KTR.data made of a leading
// word and two cascades, is refused; the library stays usable and unloaded.
TEST(DataFiles, EveryTruncationIsRefused) {
  const std::vector<unsigned char> hs = ReadFile(kHeadSearchFile);
  ASSERT_FALSE(hs.empty());
  const std::vector<unsigned char> ktr = KtrPrefix(hs);
  HostLibrary lib;
  ModelDir dir;
  dir.write("HS.data", hs, hs.size());
  for (std::size_t n = hs.size(); n-- > 0;) {
    ASSERT_EQ(lib.Initialize(dir.cut("HS.data", n), 0), 0) << "HS.data cut to " << n << " bytes";
  }
  // Past the first cascade every cut costs a full cascade load, so KTR.data
  // is cut at every byte near the record boundaries and at a stride between.
  dir.write("KTR.data", ktr, ktr.size());
  const std::size_t boundary = 4 + hs.size();
  for (std::size_t n = ktr.size() + 1; n-- > 0;) {
    const bool near_boundary = n < 64 || (n + 64 > boundary && n < boundary + 64) || n + 64 > ktr.size();
    if (!near_boundary && n % 97 != 0) continue;
    ASSERT_EQ(lib.Initialize(dir.cut("KTR.data", n), 1), 0) << "KTR.data cut to " << n << " bytes";
  }
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded");
}

// The child's exit status for a load of an HS.data that `make` creates: 0
// refused, 1 loaded, 2 not created. Everything it made is gone when it
// returns, so the child leaves nothing behind when it exits.
int LoadOf(int (*make)(const char* path)) {
  alarm(10);
  ModelDir dir;
  if (make(dir.file("HS.data").c_str()) != 0) return 2;
  HostLibrary lib;
  return lib.Initialize(dir.path(), 0) == 0 ? 0 : 1;
}

// HS.data as a FIFO without a writer, a directory or a character device
// that never ends: the load is refused at once. Each load runs in a child
// with an alarm, so a load that waits fails the test instead of hanging it.
TEST(DataFiles, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"FIFO", [](const char* path) { return mkfifo(path, 0600); }},
      {"directory", [](const char* path) { return mkdir(path, 0700); }},
      {"/dev/zero", [](const char* path) { return symlink("/dev/zero", path); }},
  };
  for (const Case& c : cases) EXPECT_EXIT(std::exit(LoadOf(c.make)), ::testing::ExitedWithCode(0), "") << c.what;
}

// Hostile words in the cascade's header and count fields, and random bytes:
// the load answers 0 (or 1 for a still valid cascade) without crashing, and
// within a memory limit far below what a trusted huge count would allocate.
// Returns the child's exit status (0 passed), its files and copies removed.
int LoadHostileFilesWithin(std::size_t extra_bytes) {
  LimitAddressSpaceToCurrentPlus(extra_bytes);
  const std::vector<unsigned char> hs = ReadFile(kHeadSearchFile);
  const std::int32_t hostile[] = {-1, INT32_MIN, INT32_MAX, 0x40000000, 0x01000000};
  ModelDir dir;
  int loaded = 0;
  for (std::size_t word = 0; word < 96 && word * 4 + 4 <= hs.size(); ++word) {
    for (std::int32_t value : hostile) {
      std::vector<unsigned char> bytes = hs;
      for (int b = 0; b < 4; ++b) bytes[word * 4 + static_cast<std::size_t>(b)] = static_cast<unsigned char>(value >> (8 * b));
      HostLibrary lib;
      loaded += lib.Initialize(dir.write("HS.data", bytes, bytes.size()), 0);
    }
  }
  std::mt19937 random(7);
  HostLibrary lib;
  for (int round = 0; round < 50; ++round) {
    std::vector<unsigned char> noise(random() % 4096);
    for (auto& b : noise) b = static_cast<unsigned char>(random());
    if (lib.Initialize(dir.write("HS.data", noise, noise.size()), 0) != 0) return 3;
  }
  return loaded < 96 * 5 ? 0 : 2;
}

TEST(DataFiles, HostileCountsAndNoiseFailWithinSmallMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(LoadHostileFilesWithin(256u << 20)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
