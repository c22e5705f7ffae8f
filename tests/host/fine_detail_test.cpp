// Fine detail through the exports, with the synthetic KTR.data the build
// writes (one whose head check always passes, one whose always fails): the
// load, every getter on both outcomes, the eyes taken from the eye
// annotations, and refused files (cut at every record boundary and at random
// places, hostile counts in every fine-detail record).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_library.h"
#include "tests/host/synthetic_pack_files.h"
#include "tests/support/memory_limit.h"
#include "tools/trainer/TempFolder.h"

namespace {

// The synthetic converter's output set.
const Layout kOutputSet[] = {{"FACE", 19},       {"BROW RIDGE", 11},  {"NOSE", 24},
                             {"RIGHT EYE", 7},   {"LEFT EYE", 7},     {"OUTER MOUTH", 11},
                             {"INNER MOUTH", 11}, {"RIGHT IRIS", 3},  {"LEFT IRIS", 3}};

int Process(HostLibrary& lib, const cv::Mat& picture) {
  return lib.ProcessImageEx(picture.rows, picture.cols, picture.data, picture.total() * picture.elemSize(), 0, 0);
}

// The centre of the bounding box of annotation `a`'s points, read through
// the getters.
void BoxCentre(HostLibrary& lib, unsigned a, float centre[2]) {
  float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
  for (int j = 0; j < lib.AnnotationNumOfPoints(a); ++j) {
    float* p = nullptr;
    ASSERT_EQ(lib.AnnotationPoint(a, static_cast<unsigned>(j), &p), 1);
    for (int k = 0; k < 2; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
  }
  for (int k = 0; k < 2; ++k) centre[k] = (low[k] + high[k]) / 2.0f;
}

class FineDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    ASSERT_FALSE(ReadFile(kPacks + "accepts/KTR.data").empty()) << "the build writes " << kPacks;
  }
  cv::Mat photo;
};

TEST_F(FineDetail, AnAcceptedHeadAnswersEveryGetter) {
  HostLibrary lib;
  ASSERT_EQ(lib.Initialize((kPacks + "accepts").c_str(), 1), 1);
  EXPECT_EQ(lib.Initialize((kPacks + "accepts").c_str(), 0), 1) << "a second initialisation changes nothing";
  ASSERT_EQ(Process(lib, photo), 1) << lib.last_error();
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded") << "success leaves the text alone";

  ASSERT_EQ(lib.NumOfAnnotations(), static_cast<int>(std::size(kOutputSet)));
  for (unsigned a = 0; a < std::size(kOutputSet); ++a) {
    const char* label = lib.AnnotationLabel(a);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label, kOutputSet[a].label);
    EXPECT_EQ(lib.AnnotationNumOfPoints(a), kOutputSet[a].points) << label;
    EXPECT_EQ(lib.AnnotationLabel(a), label) << "the label text stays where it is";
    float *p = nullptr, *again = nullptr;
    ASSERT_EQ(lib.AnnotationPoint(a, 0, &p), 1);
    ASSERT_EQ(lib.AnnotationPoint(a, 0, &again), 1);
    EXPECT_EQ(p, again) << "a point stays where it is between calls";
  }

  float *bottom_left = nullptr, *top_right = nullptr, *right = nullptr, *left = nullptr;
  ASSERT_EQ(lib.GetFaceData(&bottom_left, &top_right), 1);
  ASSERT_EQ(lib.GetEyes(&right, &left), 1);
  float right_centre[2], left_centre[2];
  BoxCentre(lib, 3, right_centre);
  BoxCentre(lib, 4, left_centre);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(right[k], right_centre[k], 1e-3f);
    EXPECT_NEAR(left[k], left_centre[k], 1e-3f);
  }
  EXPECT_LT(right[0], left[0]) << "the subject's right eye is on the picture's left";
  for (const float* eye : {right, left}) {
    EXPECT_GT(eye[0], bottom_left[0]);
    EXPECT_LT(eye[0], top_right[0]);
    EXPECT_LT(eye[1], bottom_left[1]) << "caller rows count down from the top";
    EXPECT_GT(eye[1], top_right[1]);
  }

  const unsigned outside = static_cast<unsigned>(-1);
  EXPECT_EQ(lib.AnnotationLabel(outside), nullptr);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationLabel Error! anno_index out of range");
  float* p = nullptr;
  EXPECT_EQ(lib.AnnotationPoint(0, 19, &p), -1);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationPoint Error! point_index out of range");
}

TEST_F(FineDetail, ARefusedHeadKeepsEveryGetterShut) {
  HostLibrary lib;
  ASSERT_EQ(lib.Initialize((kPacks + "refuses").c_str(), 1), 1);
  EXPECT_EQ(Process(lib, photo), 0);
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded") << "a refused head check sets no text";
  float *a = nullptr, *b = nullptr;
  struct Getter {
    const char* message;
    int result;
    int (*call)(HostLibrary&, float**, float**);
  };
  const Getter getters[] = {
      {"PV_GetFaceData Error! image not processed or head not found", 0,
       [](HostLibrary& l, float** p, float** q) { return l.GetFaceData(p, q); }},
      {"PV_GetEyes Error! image not processed or head not found", 0,
       [](HostLibrary& l, float** p, float** q) { return l.GetEyes(p, q); }},
      {"PV_NumOfAnnotations Error! image not processed or head not found", -1,
       [](HostLibrary& l, float**, float**) { return l.NumOfAnnotations(); }},
      {"PV_AnnotationNumOfPoints Error! image not processed or head not found", -1,
       [](HostLibrary& l, float**, float**) { return l.AnnotationNumOfPoints(0); }},
      {"PV_AnnotationPoint Error! image not processed or head not found", -1,
       [](HostLibrary& l, float** p, float**) { return l.AnnotationPoint(0, 0, p); }},
  };
  for (const Getter& g : getters) {
    EXPECT_EQ(g.call(lib, &a, &b), g.result) << g.message;
    EXPECT_EQ(lib.last_error(), g.message);
  }
  EXPECT_EQ(lib.AnnotationLabel(0), nullptr);
  EXPECT_EQ(lib.last_error(), "PV_AnnotationLabel Error! image not processed or head not found");
}

// Both packs share every record but the verify cascade and the auto mesh, so
// the same picture fits the same shape; only the head check differs.
TEST_F(FineDetail, TheHeadCheckAloneDecides) {
  HostLibrary accepting, refusing;
  ASSERT_EQ(accepting.Initialize((kPacks + "accepts").c_str(), 1), 1);
  ASSERT_EQ(refusing.Initialize((kPacks + "refuses").c_str(), 1), 1);
  EXPECT_EQ(Process(accepting, photo), 1);
  EXPECT_EQ(Process(refusing, photo), 0);
  cv::Mat blank(photo.rows, photo.cols, CV_8UC3, cv::Scalar(90, 90, 90));
  EXPECT_EQ(Process(accepting, blank), 0);
  EXPECT_EQ(accepting.last_error(), "Failed to locate a head");
}

// Every record of this pack reads, but its output set calls the left eye
// "LEFT EYE LID": with no "LEFT EYE" to take the left eye from, the library
// refuses to load it.
TEST_F(FineDetail, AnOutputSetWithoutBothEyeLabelsIsRefused) {
  HostLibrary lib;
  EXPECT_EQ(lib.Initialize((kPacks + "no-left-eye").c_str(), 1), 0);
  EXPECT_EQ(lib.Initialize((kPacks + "accepts").c_str(), 1), 1) << "the refusal left the library loadable";
}

class ModelCopy {
 public:
  explicit ModelCopy(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
  // Writes the first n bytes, with `edit` applied, as KTR.data.
  const char* write(std::size_t n, std::size_t at = 0, std::int32_t word = 0, bool edit = false) {
    std::vector<unsigned char> bytes(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    for (int b = 0; edit && b < 4 && at + static_cast<std::size_t>(b) < n; ++b) {
      bytes[at + static_cast<std::size_t>(b)] = static_cast<unsigned char>(word >> (8 * b));
    }
    std::ofstream(m_folder.file("KTR.data"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return m_folder.path().c_str();
  }

 private:
  std::vector<unsigned char> m_bytes;
  TempFolder m_folder;
};

TEST_F(FineDetail, EveryCutAtARecordBoundaryOrElsewhereIsRefused) {
  const std::vector<unsigned char> ktr = ReadFile(kPacks + "accepts/KTR.data");
  const std::vector<std::size_t> ends = RecordEnds("accepts");
  ASSERT_EQ(ends.size(), 8u);
  ASSERT_EQ(ends.back(), ktr.size());
  std::vector<std::size_t> cuts = {0};
  for (std::size_t end : ends) {
    for (std::size_t d : {1u, 2u, 4u}) cuts.push_back(end - d);
    if (end < ktr.size()) cuts.push_back(end);
  }
  std::mt19937 random(11);
  for (int k = 0; k < 120; ++k) cuts.push_back(ends[2] + random() % (ktr.size() - ends[2]));
  ModelCopy copy(ktr);
  HostLibrary lib;
  for (std::size_t n : cuts) ASSERT_EQ(lib.Initialize(copy.write(n), 1), 0) << "KTR.data cut to " << n << " bytes";
  EXPECT_EQ(lib.last_error(), "Osprel Not Loaded");
  EXPECT_EQ(lib.Initialize(copy.write(ktr.size()), 1), 1) << "the whole file still loads after the refusals";
}

// Hostile words over the first 48 bytes of every fine-detail record: each load
// answers without crashing, within a memory limit far below what a trusted
// huge count would allocate. Returns the child's exit status (0 passed), its
// files and copies removed.
int LoadHostileRecordsWithin(std::size_t extra_bytes) {
  LimitAddressSpaceToCurrentPlus(extra_bytes);
  const std::vector<unsigned char> ktr = ReadFile(kPacks + "accepts/KTR.data");
  const std::vector<std::size_t> ends = RecordEnds("accepts");
  const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  ModelCopy copy(ktr);
  auto lib = std::make_unique<HostLibrary>();
  for (std::size_t record = 2; record + 1 < ends.size(); ++record) {
    for (std::size_t at = ends[record]; at < ends[record] + 48 && at + 4 <= ktr.size(); at += 4) {
      for (std::int32_t word : {-1, INT32_MAX, 0x01000000}) {
        if (lib->Initialize(copy.write(ktr.size(), at, word, true), 1) == 0) continue;
        // A word that only a carried value holds can leave the file valid:
        // it must then work as any loaded file does, and loading is sticky,
        // so the next file needs a fresh library.
        if (Process(*lib, photo) < 0) return 2;
        lib = std::make_unique<HostLibrary>();
      }
    }
  }
  return 0;
}

TEST_F(FineDetail, HostileCountsInEveryRecordFailWithinSmallMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(LoadHostileRecordsWithin(512u << 20)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
