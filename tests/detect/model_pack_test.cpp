/*
 * Compares the built model files byte for byte with freshly made records, runs the cascade
 * converter as a child process, and measures where annotated eyes fall in detected head boxes. The
 * model files must be built before the tests run, since both the pack test and the converter tests
 * read them. Converter tests go through run(), whose latest output log() reads back. The framing
 * test needs a folder of photographs and skips itself without it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/cascade_detection.h"
#include "tests/detect/detect_fixtures.h"

namespace {

using namespace detect_fixtures;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error, so two missing files would
// compare equal unless one is checked for content first.
std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string model_path(const char* name) { return std::string(OSPREL_BINARY_DIR) + "/models/" + name; }

// Reads a whole cascade record file with the library's reader.
RK_CascadeClassifier read_record(const std::string& path) {
  RK_CascadeClassifier cascade;
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  EXPECT_TRUE(in) << path;
  if (!in) return cascade;
  EXPECT_EQ(cascade.read(*in), in.get()) << path;
  EXPECT_EQ(in->remaining(), 0u) << path;
  return cascade;
}

// HS.data and head.cascade are the configured head cascade (the trained one
// by default); OpenCV's framed cascade is built beside them; the verify
// cascade is OpenCV's frontal face cascade as it is.
TEST(ModelPack, HoldsTheHeadCascadeBesideOpenCVsFramedOneAndTheVerifyCascade) {
  const std::vector<unsigned char> head = file_bytes(OSPREL_HEAD_CASCADE_SOURCE);
  ASSERT_FALSE(head.empty());
  EXPECT_EQ(file_bytes(model_path("HS.data")), head);
  EXPECT_EQ(file_bytes(model_path("head.cascade")), head);
  EXPECT_EQ(file_bytes(model_path("opencv-framed/HS.data")), record_bytes(head_cascade()));
  EXPECT_EQ(file_bytes(model_path("verify.cascade")), record_bytes(import_cascade(verify_xml())));

  EXPECT_EQ(read_record(model_path("opencv-framed/HS.data")).base_window(), (rk_size{77, 77}));
  EXPECT_EQ(read_record(OSPREL_TRAINED_HEAD_CASCADE).base_window(), (rk_size{24, 24}));
  read_record(model_path("HS.data"));
}

// ---------------------------------------------------------------------------
// The converter, run as a user runs it.

class Converter : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest may run the tests side by side.
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_dir = fs::path(OSPREL_BINARY_DIR) / "tests" / "detect" / (std::string("cascade_convert_") + test);
    // Files left by an earlier run could otherwise satisfy a check that this run's converter did
    // not earn.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
  }
  // Returns the exit status, or -1 when the command did not exit normally. The shell splits args
  // at blanks, and each call overwrites the log with both output streams, so read log() before the
  // next run().
  int run(const std::string& args) {
    const std::string command = std::string(OSPREL_CASCADE_CONVERT) + " " + args + " > " + out("log") + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out(const std::string& name) const { return (m_dir / name).string(); }
  std::string log() const {
    std::ifstream file(out("log"));
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

 private:
  fs::path m_dir;
};

TEST_F(Converter, ConvertsBothWaysAndFrames) {
  ASSERT_EQ(run("--frame 77x77+16+20 " + face_xml() + " " + out("head.cascade")), 0) << log();
  EXPECT_EQ(file_bytes(out("head.cascade")), file_bytes(model_path("opencv-framed/HS.data")));

  ASSERT_EQ(run(out("head.cascade") + " " + out("head.xml")), 0) << log();
  cv::CascadeClassifier opencv;
  ASSERT_TRUE(opencv.load(out("head.xml")));
  EXPECT_EQ(opencv.getOriginalWindowSize(), cv::Size(77, 77));

  // Going from cascade to XML and back must give the same bytes, so the XML may lose nothing the
  // record holds.
  ASSERT_EQ(run(out("head.xml") + " " + out("again.cascade")), 0) << log();
  EXPECT_EQ(file_bytes(out("again.cascade")), file_bytes(out("head.cascade")));
}

TEST_F(Converter, FailsClearlyWithAStatus) {
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  // Half of a valid record starts well and then runs out, which reaches the end-of-file check
  // instead of a format error.
  std::vector<unsigned char> cut = record_bytes(head_cascade());
  cut.resize(cut.size() / 2);
  std::ofstream(out("cut.cascade"), std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                            static_cast<std::streamsize>(cut.size()));
  std::ofstream(out("not.xml")) << "<?xml version=\"1.0\"?>\n<opencv_storage><cascade><stageType>BOOST</stageType>"
                                   "<featureType>HAAR</featureType></cascade></opencv_storage>\n";
  // Status 0 is for help, 2 for a bad command line and 1 for a file that cannot be read, converted
  // or written. In the 45x45 case the offset 16, 20 leaves only 29 columns and 25 rows for the
  // face window.
  const Case cases[] = {
      {"--help", 0, "Usage: cascade_convert"},
      {"", 2, "INPUT and OUTPUT are needed"},
      {"--frame 77x77 a.xml b.cascade", 2, "--frame needs WxH+DX+DY"},
      {"--bogus a b", 2, "unknown option --bogus"},
      {"a b c", 2, "too many arguments"},
      {out("missing.cascade") + " " + out("x.xml"), 1, "cannot open the file"},
      {out("cut.cascade") + " " + out("x.xml"), 1, "the file ends inside it"},
      {out("not.xml") + " " + out("x.cascade"), 1, "not an LBP cascade"},
      {"--frame 45x45+16+20 " + face_xml() + " " + out("x.cascade"), 1, "outside the new window"},
      {face_xml() + " " + out("no/such/dir/x.cascade"), 1, "cannot write the file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args << "\n" << log();
    EXPECT_NE(log().find(c.message), std::string::npos) << c.args << "\n" << log();
  }
}

// ---------------------------------------------------------------------------
// The head framing on annotated training photographs: the eyes land near the
// pipeline's eye guesses, (0.35, 0.6) and (0.65, 0.6) of the head box.

TEST(HeadFraming, EyesLandNearThePipelinesGuesses) {
  const fs::path dir = fs::path(OSPREL_SHARED_DATA) / "landmarks68";
  if (!fs::is_directory(dir / "images")) GTEST_SKIP() << "research data absent: " << dir << " (landmarks68/images)";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "images")) names.push_back(entry.path().stem().string());
  // Directory order is unspecified; sorting first makes the 40 kept names the same on each run.
  std::sort(names.begin(), names.end());
  names.resize(std::min<std::size_t>(names.size(), 40));

  RK_CascadeClassifier cascade;
  ASSERT_TRUE(cascade.load(head_cascade()));
  std::vector<float> right_x, left_x, eye_y;
  int found = 0;
  for (const std::string& name : names) {
    const cv::Mat bgr = cv::imread((dir / "images" / (name + ".jpg")).string(), cv::IMREAD_COLOR);
    cv::Point2f right, left;
    // A photograph that cannot be read or has no usable points fails the test; only a missed
    // detection is skipped.
    ASSERT_TRUE(!bgr.empty() && rk_read_pts_eyes((dir / "points" / (name + ".pts")).string(), right, left)) << name;
    RK_NBox box;
    if (detect_colour(rk_engine_image(bgr), cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f) < 1) {
      continue;
    }
    ++found;
    // Eye centres in normalised coordinates (pixel centres), then in the box.
    auto u = [&](const cv::Point2f& p) { return ((p.x + 0.5f) / bgr.cols - box.bottom_left.x) / box.size.x; };
    // Image rows count down from the top but the box is measured up from its bottom edge, so y is
    // flipped. With 100 rows, p.y = 39.5 gives 0.6; a box from 0.3 with height 0.5 then gives (0.6
    // - 0.3) / 0.5 = 0.6.
    auto v = [&](const cv::Point2f& p) { return (1.0f - (p.y + 0.5f) / bgr.rows - box.bottom_left.y) / box.size.y; };
    right_x.push_back(u(right));
    left_x.push_back(u(left));
    eye_y.push_back(v(right));
    eye_y.push_back(v(left));
  }
  // At least 60 percent must be found: 40 names need 40 * 6 / 10 = 24. Multiplying first keeps the
  // integer division from giving 0.
  ASSERT_GE(found, static_cast<int>(names.size()) * 6 / 10);
  // Takes a copy because nth_element reorders it. An even count gives the upper middle value: 24
  // values give index 12, the 13th smallest. The vector must not be empty.
  auto median = [](std::vector<float> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  EXPECT_NEAR(median(right_x), 0.35f, 0.04f);
  EXPECT_NEAR(median(left_x), 0.65f, 0.04f);
  EXPECT_NEAR(median(eye_y), 0.6f, 0.04f);
}

}  // namespace
