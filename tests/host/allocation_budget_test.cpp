// What PV_ProcessImage allocates once two pictures have sized the
// engine's working images and scratch: the grey picture, the colour picture
// and the canonical face image are engine members reused for pictures of
// the same size, so later calls ask for nothing as large as the grey
// picture, and every later call asks for the same number of blocks (nothing
// piles up from call to call), at most a bound a little above what the
// pipeline needs today. Without fine detail with the model pack, and with
// fine detail with the synthetic KTR.data of each head-check outcome.
//
// What remains is the library's own and small. Without fine detail, the
// eye finder's head picture and its lists of face locations: three blocks.
// With fine detail, the mean shape's working copy, the converter's fallback
// similarity transform (a matrix and a vector) and the SVD's work vector in
// the face outline's curve fit: five. The head searches (the library's own
// cascade search), the fitting, conversion, drag, pose index and eye
// placement otherwise work in storage kept from picture to picture.
// The counting operator new of the benchmarks replaces the global one in
// this program, and the library's calls reach it.
#include <gtest/gtest.h>

#include <cstddef>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "bench/support/counting_new.h"
#include "tests/host/host_library.h"

namespace {

const std::string kPhoto = std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg";

struct Case {
  const char* name;
  std::string folder;
  int fine_detail;
  int expected;
  long most_blocks;  // per call after the warm-up
};

const Case kCases[] = {
    {"no fine detail", std::string(OSPREL_BINARY_DIR) + "/models", 0, 1, 5},
    {"fine detail, head accepted", std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/accepts", 1, 1, 8},
    {"fine detail, head refused", std::string(OSPREL_BINARY_DIR) + "/tests/synthetic/packs/refuses", 1, 0, 8},
};

int Process(HostLibrary& lib, const cv::Mat& picture) {
  return lib.ProcessImageEx(picture.rows, picture.cols, picture.data, picture.total() * picture.elemSize(), 0, 0);
}

TEST(AllocationBudget, LaterPicturesReuseTheWorkingImagesAndAllocateAlike) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer serves the library's operator new itself, so the count here sees none of it";
#endif
  const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  const std::size_t grey_bytes = photo.total();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostLibrary lib;
    const long before_load = BenchAllocations();
    ASSERT_EQ(lib.Initialize(c.folder.c_str(), c.fine_detail), 1) << c.folder;
    ASSERT_GT(BenchAllocations(), before_load) << "the library's allocations are counted here";

    BenchForgetLargest();
    ASSERT_EQ(Process(lib, photo), c.expected) << lib.last_error();
    EXPECT_GE(BenchLargestAllocation(), grey_bytes) << "the first picture sizes the working images";
    // The fitted shape holds the reduced layout and the output set in turn,
    // so its annotations reach their largest sizes during the second picture.
    ASSERT_EQ(Process(lib, photo), c.expected);

    BenchForgetLargest();
    long per_call[3] = {};
    for (long& count : per_call) {
      const long before = BenchAllocations();
      ASSERT_EQ(Process(lib, photo), c.expected);
      count = BenchAllocations() - before;
    }
    EXPECT_LT(BenchLargestAllocation(), grey_bytes) << "no later call copies a picture";
    EXPECT_EQ(per_call[1], per_call[0]);
    EXPECT_EQ(per_call[2], per_call[0]);
    EXPECT_LE(per_call[0], c.most_blocks);
    RecordProperty(std::string(c.name) + ": allocations per call", static_cast<int>(per_call[0]));
    RecordProperty(std::string(c.name) + ": largest block", static_cast<int>(BenchLargestAllocation()));
  }
}

}  // namespace
