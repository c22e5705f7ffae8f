// The library driven by hosts that do what hosts do: fork workers, close
// descriptors they did not open, run out of descriptors or memory, and pass
// pictures and folders nobody planned for. Each must leave the library
// working and the host's own files alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tests/host/host_library.h"
#include "tests/support/child_process.h"
#include "tools/trainer/TempFolder.h"

namespace {

const std::string kModels = std::string(OSPREL_BINARY_DIR) + "/models";
const std::string kPhotos = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/";

// The astronaut's head with some room around it: small enough to process in
// a few milliseconds, large enough for the head search and the eye finder.
cv::Mat FacePicture() {
  const cv::Mat photo = cv::imread(kPhotos + "astronaut_640x480.jpg", cv::IMREAD_COLOR);
  return photo.empty() ? photo : photo(cv::Rect(140, 15, 280, 260)).clone();
}

struct Eyes {
  float* right = nullptr;
  float* left = nullptr;
  float values[4] = {};
};

int Process(HostLibrary& lib, const cv::Mat& bgr) {
  return lib.ProcessImageEx(bgr.rows, bgr.cols, bgr.data, bgr.total() * bgr.elemSize(), 0, 0);
}

bool GetEyes(HostLibrary& lib, Eyes& eyes) {
  if (lib.GetEyes(&eyes.right, &eyes.left) != 1) return false;
  eyes.values[0] = eyes.right[0], eyes.values[1] = eyes.right[1];
  eyes.values[2] = eyes.left[0], eyes.values[3] = eyes.left[1];
  return true;
}

// The same addresses and the same values as `expected`.
::testing::AssertionResult SameEyes(const Eyes& got, const Eyes& expected) {
  if (got.right != expected.right || got.left != expected.left) return ::testing::AssertionFailure() << "other addresses";
  for (int i = 0; i < 4; ++i) {
    if (got.values[i] != expected.values[i]) return ::testing::AssertionFailure() << "value " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

// True when the kernel lets this process copy its own memory with
// process_vm_readv (a sandbox's filter may forbid it).
bool KernelCopiesAllowed() {
  char from = 1, to = 0;
  const iovec local = {&to, 1}, remote = {&from, 1};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == 1;
}

class HostileHost : public ::testing::Test {
 protected:
  void SetUp() override {
    face = FacePicture();
    ASSERT_FALSE(face.empty());
    ASSERT_EQ(lib.Initialize(kModels.c_str(), 0), 1) << "the build makes " << kModels << "/HS.data";
  }
  // Processes the face and reads its eyes, which the test then expects.
  void ProcessFirstPicture() {
    ASSERT_EQ(Process(lib, face), 1) << lib.last_error();
    ASSERT_TRUE(GetEyes(lib, expected));
  }
  // In a child: the face again gives the very answers of the first picture.
  void ExpectTheSameAnswers() {
    ASSERT_EQ(Process(lib, face), 1) << lib.last_error();
    Eyes eyes;
    ASSERT_TRUE(GetEyes(lib, eyes)) << lib.last_error();
    EXPECT_TRUE(SameEyes(eyes, expected));
  }

  HostLibrary lib;
  cv::Mat face;
  Eyes expected;
};

// A prefork server: workers forked after the first picture call the library
// at the same time. Each must get its own answers, never the other's bytes.
TEST_F(HostileHost, ForkedWorkersGetTheirOwnAnswers) {
  ProcessFirstPicture();
  const auto worker = [&] {
    for (int round = 0; round < 40 && !::testing::Test::HasFailure(); ++round) {
      ASSERT_EQ(Process(lib, face), 1) << "round " << round << ": " << lib.last_error();
      for (int call = 0; call < 200; ++call) {
        Eyes eyes;
        ASSERT_TRUE(GetEyes(lib, eyes)) << "round " << round << ": " << lib.last_error();
        ASSERT_TRUE(SameEyes(eyes, expected)) << "round " << round;
      }
    }
  };
  const pid_t first = start_child(worker);
  const pid_t second = start_child(worker);
  EXPECT_EQ(wait_child(first), "exit 0");
  EXPECT_EQ(wait_child(second), "exit 0");
}

// A daemonising host closes every descriptor it did not open, then opens its
// own files. The library must not write into them nor read from them.
TEST_F(HostileHost, LeavesTheHostsFilesAloneAfterItClosedEveryDescriptor) {
  ProcessFirstPicture();
  const TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string end = run_in_child([&] {
    int highest = 2;
    for (int fd = 3; fd < 1024; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) highest = fd;
    }
    for (int fd = 3; fd <= highest; ++fd) close(fd);
    std::vector<int> files;
    for (int i = 0; files.empty() || files.back() < highest; ++i) {
      files.push_back(open(folder.file(std::to_string(i)).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
      ASSERT_GE(files.back(), 0);
    }
    ExpectTheSameAnswers();
    for (int fd : files) {
      struct stat info;
      ASSERT_EQ(fstat(fd, &info), 0);
      EXPECT_EQ(info.st_size, 0) << "descriptor " << fd << " got bytes";
    }
  });
  EXPECT_EQ(end, "exit 0");
}

// A host that has used up its descriptors still gets its pictures analysed,
// even when the library touches host memory for the first time then.
TEST_F(HostileHost, AnalysesPicturesWithNoDescriptorFree) {
  if (!KernelCopiesAllowed()) {
    GTEST_SKIP() << "process_vm_readv is forbidden here; the library then needs a descriptor for each check";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory checks open pipes, so they fail a process without descriptors";
#endif
  const std::string end = run_in_child([&] {
    const rlimit few = {64, 64};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    while (open("/dev/null", O_RDONLY) >= 0) {
    }
    ASSERT_EQ(errno, EMFILE);
    ASSERT_EQ(Process(lib, face), 1) << lib.last_error();
    Eyes eyes;
    EXPECT_TRUE(GetEyes(lib, eyes)) << lib.last_error();
  });
  EXPECT_EQ(end, "exit 0");
}

// Pictures without pixels hold no head, in every layout and row order,
// through both picture entries, loaded or not.
TEST(HostilePictures, NoRowsOrNoColumnsHoldNoHead) {
  const unsigned char pixels[16] = {};
  for (bool loaded : {false, true}) {
    HostLibrary lib;
    if (loaded) ASSERT_EQ(lib.Initialize(kModels.c_str(), 0), 1);
    for (int im_type = 0; im_type <= 4; ++im_type) {
      for (int bottom_up : {0, 1}) {
        for (const auto& size : {std::pair<int, int>{10, 0}, {0, 10}, {0, 0}}) {
          const std::string what = "im_type " + std::to_string(im_type) + ", bottom_up " + std::to_string(bottom_up) +
                                   ", " + std::to_string(size.first) + " x " + std::to_string(size.second);
          EXPECT_EQ(lib.ProcessImage(size.first, size.second, pixels, im_type, bottom_up), 0) << what;
          EXPECT_EQ(lib.last_error(), "Failed to locate a head") << what;
          EXPECT_EQ(lib.ProcessImageEx(size.first, size.second, pixels, 0, im_type, bottom_up), 0) << what;
        }
      }
    }
  }
}

// Beyond 2^28 pixels a picture is refused before its buffer is even looked
// at; at the limit it is measured against its buffer as any other.
TEST(HostilePictures, RefusesPicturesAboveTheSizeLimitBeforeReadingThem) {
  HostLibrary lib;
  const unsigned char pixels[16] = {};
  EXPECT_EQ(lib.ProcessImage(16384, 16385, pixels, 2, 0), -1);
  EXPECT_EQ(lib.last_error(), "Failed to set image, rows*cols above 268435456 pixels");
  EXPECT_EQ(lib.ProcessImage(32768, 32768, pixels, 4, 1), -1);
  EXPECT_EQ(lib.last_error(), "Failed to set image, rows*cols above 268435456 pixels");
  EXPECT_EQ(lib.ProcessImageEx(16384, 16384, pixels, sizeof pixels, 2, 0), -1);
  EXPECT_EQ(lib.last_error(), "Failed to set image, *p_data probably not large enough");
}

#if !defined(__SANITIZE_ADDRESS__)
// The address space in use now, in bytes, from the kernel's account.
std::size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::size_t kilobytes = 0;
  while (status >> key) {
    if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

// Under a memory limit a picture the library cannot hold fails the call; the
// host goes on, and so does the library once memory is back.
TEST_F(HostileHost, RunningOutOfMemoryFailsTheCallNotTheHost) {
  const int side = 8000;  // the library's copy alone takes four bytes a pixel
  const std::vector<unsigned char> grey(static_cast<std::size_t>(side) * side, 128);
  const std::string end = run_in_child([&] {
    const std::size_t in_use = AddressSpaceInUse();
    ASSERT_GT(in_use, 0u);
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    const rlimit tight = {in_use + (64u << 20), limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    EXPECT_EQ(lib.ProcessImage(side, side, grey.data(), 2, 0), -1);
    EXPECT_EQ(lib.last_error(), "PV_ProcessImage Error! out of memory");
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    EXPECT_EQ(Process(lib, face), 1) << lib.last_error();
  });
  EXPECT_EQ(end, "exit 0");
}
#endif

// A null or empty folder names no folder: it must not be read as the
// file-system root. Shown with a valid HS.data at the root, which only a
// test running as root can place there.
TEST(HostileFolders, NullOrEmptyFolderIsRefused) {
  const std::string planted = "/HS.data";
  const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) GTEST_SKIP() << "cannot place " << planted << " (not root, or one is there already)";
  close(fd);
  {
    std::ifstream model(kModels + "/HS.data", std::ios::binary);
    std::ofstream(planted, std::ios::binary) << model.rdbuf();
  }
  for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
    HostLibrary lib;
    EXPECT_EQ(lib.Initialize(folder, 0), 0) << (folder ? "empty folder" : "null folder");
    EXPECT_EQ(lib.last_error(), "Osprel Not Loaded");
    EXPECT_EQ(lib.Initialize("/", 0), 1) << "the planted file is a valid model";
  }
  std::remove(planted.c_str());
}

}  // namespace
