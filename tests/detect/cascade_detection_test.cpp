#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "core/RK_NBox.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/cascade_detection.h"
#include "tests/detect/detect_fixtures.h"

namespace {

using namespace detect_fixtures;

// ---------------------------------------------------------------------------
// The steps of a search, on the cases worked out by hand.

TEST(SearchWindow, RoundsThenClampsOnePixelShortOfTheEdges) {
  struct Case {
    int rows, cols;
    float top, left, width, height;
    bool ok;
    rk_rect window;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      // round(0.64) = 1, round(0.48) = 0, w 639 and h 480 clamp to 638 and 479.
      {480, 640, 0.001f, 0.001f, 0.999f, 0.999f, true, {1, 0, 638, 479}},
      {480, 640, 0.25f, 0.5f, 0.25f, 0.5f, true, {320, 120, 160, 240}},
      {480, 640, -0.1f, -0.2f, 0.5f, 0.5f, true, {0, 0, 320, 240}},  // negative corners become 0
      {4, 640, 0.0f, 0.0f, 1.0f, 1.0f, false, {}},                   // h rounds to 4
      {480, 640, 0.0f, 0.0f, 0.0062f, 1.0f, false, {}},              // w = round(3.97) = 4
      {480, 640, 0.0f, 0.0f, 0.0075f, 1.0f, true, {0, 0, 5, 479}},  // w = round(4.8) = 5
      {480, 640, 0.0f, 0.999f, 0.5f, 0.5f, false, {}},               // x0 = 639: nothing left
      {480, 640, 0.0f, 2.0f, 0.5f, 0.5f, false, {}},                 // outside the picture
      {480, 640, 0.0f, 0.0f, nan, 0.5f, false, {}},
      {480, 640, nan, nan, 0.5f, 0.5f, true, {0, 0, 320, 240}},
      {480, 640, 1e30f, 0.0f, 0.5f, -1e30f, false, {}},
      {480, 640, -1e30f, -1e30f, 1e30f, 1e30f, true, {0, 0, 639, 479}},
      {0, 0, 0.0f, 0.0f, 1.0f, 1.0f, false, {}},
  };
  for (const Case& c : cases) {
    rk_rect window;
    ASSERT_EQ(cascade_search_window(c.rows, c.cols, c.top, c.left, c.width, c.height, window), c.ok)
        << c.top << " " << c.left << " " << c.width << " " << c.height;
    if (c.ok) {
      EXPECT_EQ(window, c.window);
    }
  }
}

TEST(SizeLimits, FromTheWindowHeightAndTheBaseWindow) {
  struct Case {
    int rows, window_height;
    rk_size base;
    float minprop, maxprop;
    rk_size min_size, max_size;
  };
  const Case cases[] = {
      {480, 479, {24, 24}, 0.2f, 0.99f, {96, 96}, {474, 474}},
      {480, 479, {45, 45}, 0.2f, 0.99f, {96, 96}, {474, 474}},
      {480, 479, {77, 77}, 0.2f, 0.99f, {96, 96}, {474, 474}},
      {480, 479, {24, 24}, 0.0f, 0.0f, {72, 72}, {0, 0}},  // default minimum 0.15 x 480, no maximum
      {480, 479, {45, 45}, -1.0f, -1.0f, {72, 72}, {0, 0}},
      {480, 479, {24, 20}, 0.2f, 0.5f, {115, 96}, {288, 240}},  // 24 x 96 / 20 = 115.2; 24 x 240 / 20 = 288
      {70, 60, {24, 24}, 0.0f, 0.0f, {10, 10}, {0, 0}},         // 10.5 ties to even
      {110, 60, {24, 24}, 0.0f, 0.0f, {16, 16}, {0, 0}},        // 16.5 ties to even
      {50, 40, {24, 24}, 0.0f, 0.0f, {8, 8}, {0, 0}},           // 7.5 ties to even
      {20, 15, {24, 24}, 0.0f, 0.0f, {5, 5}, {0, 0}},           // 3 is raised to 5
      {480, 479, {45, 45}, 0.2f, 1e30f, {96, 96}, {1073741824, 1073741824}},
  };
  for (const Case& c : cases) {
    rk_size min_size, max_size;
    cascade_size_limits(c.rows, c.window_height, c.base, c.minprop, c.maxprop, min_size, max_size);
    EXPECT_EQ(min_size, c.min_size) << c.rows << " rows, minprop " << c.minprop;
    EXPECT_EQ(max_size, c.max_size) << c.rows << " rows, maxprop " << c.maxprop;
  }
}

// Mode 1 or less: the largest, whatever its place, and the first of equal
// ones (a tall and a wide rectangle of the same area).
TEST(Pick, LargestForModeOneRoundedAverageAboveOne) {
  const std::vector<rk_rect> two = {{10, 10, 50, 50}, {12, 11, 52, 53}};
  EXPECT_EQ(cascade_pick(two, 1), (rk_rect{12, 11, 52, 53}));
  EXPECT_EQ(cascade_pick(two, 0), (rk_rect{12, 11, 52, 53}));
  const std::vector<rk_rect> ordered = {{0, 0, 30, 30}, {90, 5, 60, 60}, {5, 90, 40, 91}, {200, 0, 91, 40}};
  EXPECT_EQ(cascade_pick(ordered, 1), (rk_rect{5, 90, 40, 91}));
  const std::vector<rk_rect> equal = {{0, 0, 20, 20}, {9, 9, 20, 45}, {50, 50, 30, 30}};
  EXPECT_EQ(cascade_pick(equal, 1), (rk_rect{9, 9, 20, 45}));
  EXPECT_EQ(cascade_pick(two, 2), (rk_rect{11, 11, 51, 52}));  // 10.5 and 51.5 round away from zero
  const std::vector<rk_rect> three = {{0, 0, 10, 10}, {1, 1, 10, 10}, {1, 2, 11, 10}};
  EXPECT_EQ(cascade_pick(three, 3), (rk_rect{1, 1, 10, 10}));  // 0.67, 1, 10.33, 10
  EXPECT_EQ(cascade_pick({{3, 4, 5, 6}}, 5), (rk_rect{3, 4, 5, 6}));
}

// ---------------------------------------------------------------------------
// Searches that end before any window is looked at.

RK_CascadeClassifier head_classifier() {
  RK_CascadeClassifier classifier;
  const std::vector<unsigned char> bytes = record_bytes(head_cascade());
  RK_InStream in(bytes.data(), bytes.size());
  EXPECT_EQ(classifier.read(in), &in);
  return classifier;
}

RK_NBox valid_box() {
  RK_NBox box;
  box.set(10, 20, 30, 40, 100, 100);
  return box;
}

void expect_invalid_with_corners_kept(const RK_NBox& box) {
  const RK_NBox before = valid_box();
  EXPECT_FALSE(box.valid);
  EXPECT_EQ(box.bottom_left.x, before.bottom_left.x);
  EXPECT_EQ(box.top_right.y, before.top_right.y);
}

TEST(Detect, FourRowPictureIsTooSmall) {
  RK_CascadeClassifier cascade = head_classifier();
  RK_Image picture(4, 640);
  RK_NBox box = valid_box();
  EXPECT_EQ(detect_colour(picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f), -1);
  expect_invalid_with_corners_kept(box);
  RK_Array2D<unsigned char> grey(4, 640);
  box = valid_box();
  EXPECT_EQ(detect_grey(grey, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f), -1);
  expect_invalid_with_corners_kept(box);
}

TEST(Detect, EmptyCascadeOrRefusedScaleFindsNothing) {
  const RK_Image picture = rk_engine_image(load_photo("astronaut_640x480.jpg"));
  RK_CascadeClassifier empty;
  RK_NBox box = valid_box();
  EXPECT_EQ(detect_colour(picture, empty, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f), 0);
  expect_invalid_with_corners_kept(box);
  RK_CascadeClassifier cascade = head_classifier();
  for (const float scale : {1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN()}) {
    box = valid_box();
    EXPECT_EQ(detect_colour(picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, scale, 1, 0.2f, 0.99f), 0);
    expect_invalid_with_corners_kept(box);
  }
}

TEST(Detect, ColourPictureIsReadOnlyGreyPictureChangesOnlyInTheWindow) {
  const cv::Mat bgr = load_photo("grace_hopper.jpg");
  const RK_Image picture = rk_engine_image(bgr);
  const RK_Image copy = picture;
  RK_CascadeClassifier cascade = head_classifier();
  RK_NBox box;
  EXPECT_GE(detect_colour(picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f), 1);
  EXPECT_TRUE(std::equal(picture.block(), picture.block() + picture.count(), copy.block()));

  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  RK_Array2D<unsigned char> array = to_grey_array(grey);
  detect_grey(array, cascade, box, 0.25f, 0.5f, 0.25f, 0.5f, 1.15f, 1, 0.2f, 0.99f);
  rk_rect found_window;
  ASSERT_TRUE(cascade_search_window(grey.rows, grey.cols, 0.25f, 0.5f, 0.25f, 0.5f, found_window));
  const cv::Rect window(found_window.x, found_window.y, found_window.width, found_window.height);
  cv::Mat equalised = grey(window).clone();
  cv::equalizeHist(equalised, equalised);
  int changed_outside = 0, wrong_inside = 0;
  for (int r = 0; r < grey.rows; ++r) {
    for (int c = 0; c < grey.cols; ++c) {
      if (window.contains(cv::Point(c, r))) {
        wrong_inside += array[r][c] != equalised.at<unsigned char>(r - window.y, c - window.x);
      } else {
        changed_outside += array[r][c] != grey.at<unsigned char>(r, c);
      }
    }
  }
  EXPECT_EQ(changed_outside, 0);
  EXPECT_EQ(wrong_inside, 0);
}

// ---------------------------------------------------------------------------
// Cross-check: the box equals, to the pixel, the one computed directly with
// OpenCV's classifier on the same equalised window with the same parameters.

struct Params {
  const char* name;
  float top, left, width, height, scale;
  int mode;
  float minprop, maxprop;
};

const Params kParams[] = {
    {"engine defaults", 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f},
    {"no size limits", 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.0f, 0.0f},
    {"part of the picture", 0.1f, 0.2f, 0.7f, 0.6f, 1.1f, 1, 0.3f, 0.9f},
    {"mode 2 average", 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 2, 0.2f, 0.99f},
    {"mode 4 average, coarse steps", 0.05f, 0.0f, 1.0f, 0.95f, 1.3f, 4, 0.0f, 0.8f},
    {"head confirmation", 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.45f, 0.999f},
};

int half_away(float v) { return static_cast<int>(std::lround(v)); }

cv::Size reference_limit(int window_height, float prop, cv::Size base) {
  const int h = half_away(static_cast<float>(window_height) * prop);
  return cv::Size(half_away(static_cast<float>(base.width * h) / static_cast<float>(base.height)), h);
}

struct Found {
  int n = 0;
  cv::Rect rect;
};

// The search written out plainly with OpenCV calls on the upright grey picture.
Found reference_search(cv::CascadeClassifier& opencv, const cv::Mat& grey, const Params& p) {
  int h = half_away(static_cast<float>(grey.rows) * p.height);
  int w = half_away(static_cast<float>(grey.cols) * p.width);
  const int y0 = std::max(half_away(static_cast<float>(grey.rows) * p.top), 0);
  const int x0 = std::max(half_away(static_cast<float>(grey.cols) * p.left), 0);
  if (x0 + w >= grey.cols) w = grey.cols - x0 - 1;
  if (y0 + h >= grey.rows) h = grey.rows - y0 - 1;
  cv::Mat window = grey(cv::Rect(x0, y0, w, h)).clone();
  cv::equalizeHist(window, window);

  const cv::Size base = opencv.getOriginalWindowSize();
  const int least = std::max(static_cast<int>(std::nearbyint(0.15 * grey.rows)), 5);
  const cv::Size min_size = p.minprop > 0 ? reference_limit(h, p.minprop, base) : cv::Size(least, least);
  const cv::Size max_size = p.maxprop > 0 ? reference_limit(h, p.maxprop, base) : cv::Size();
  std::vector<cv::Rect> rects;
  opencv.detectMultiScale(window, rects, p.scale, p.mode <= 1 ? 3 : p.mode, p.mode <= 1 ? 7 : 3, min_size, max_size);

  Found found;
  found.n = static_cast<int>(rects.size());
  if (rects.empty()) return found;
  // The largest, the first of equals (max_element keeps the first maximum).
  found.rect = *std::max_element(rects.begin(), rects.end(),
                                 [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
  if (p.mode > 1) {
    int sx = 0, sy = 0, sw = 0, sh = 0;
    for (const cv::Rect& r : rects) sx += r.x, sy += r.y, sw += r.width, sh += r.height;
    const float n = static_cast<float>(rects.size());
    found.rect = cv::Rect(half_away(sx / n), half_away(sy / n), half_away(sw / n), half_away(sh / n));
  }
  found.rect.x += x0;
  found.rect.y += y0;
  return found;
}

// The head cascade's text built independently of the library's translation:
// OpenCV's own writer copies the face cascade with the window widened and
// every feature rectangle moved.
std::string framed_with_opencv(const std::string& xml, const rk_cascade_frame& frame) {
  cv::FileStorage in(xml, cv::FileStorage::READ);
  const cv::FileNode root = in.getFirstTopLevelNode();
  cv::FileStorage out(".xml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  out << "cascade" << "{" << "stageType" << "BOOST" << "featureType" << "LBP" << "height" << frame.height << "width"
      << frame.width << "featureParams" << "{" << "maxCatCount" << static_cast<int>(root["featureParams"]["maxCatCount"])
      << "}" << "stages" << "[";
  for (const cv::FileNode stage : root["stages"]) {
    out << "{" << "stageThreshold" << static_cast<double>(stage["stageThreshold"]) << "weakClassifiers" << "[";
    for (const cv::FileNode tree : stage["weakClassifiers"]) {
      out << "{" << "internalNodes" << "[:";
      for (const cv::FileNode v : tree["internalNodes"]) out << static_cast<int>(v);
      out << "]" << "leafValues" << "[:";
      for (const cv::FileNode v : tree["leafValues"]) out << static_cast<double>(v);
      out << "]" << "}";
    }
    out << "]" << "}";
  }
  out << "]" << "features" << "[";
  for (const cv::FileNode feature : root["features"]) {
    std::vector<int> r;
    for (const cv::FileNode v : feature["rect"]) r.push_back(static_cast<int>(v));
    out << "{" << "rect" << "[:" << r[0] + frame.dx << r[1] + frame.dy << r[2] << r[3] << "]" << "}";
  }
  out << "]" << "}";
  return out.releaseAndGetString();
}

struct CascadePair {
  const char* name;
  RK_Cascade record;
  cv::CascadeClassifier opencv;
};

std::vector<CascadePair> cascade_pairs() {
  std::vector<CascadePair> pairs;
  pairs.push_back({"head", head_cascade(), cv::CascadeClassifier()});
  cv::FileStorage head_text(framed_with_opencv(face_xml(), head_frame()), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  EXPECT_TRUE(pairs.back().opencv.read(head_text.getFirstTopLevelNode()));
  pairs.push_back({"face", import_cascade(face_xml()), cv::CascadeClassifier(face_xml())});
  pairs.push_back({"verify", import_cascade(verify_xml()), cv::CascadeClassifier(verify_xml())});
  for (const CascadePair& pair : pairs) EXPECT_FALSE(pair.opencv.empty()) << pair.name;
  return pairs;
}

// OpenCV's order of detections is fixed only on one thread (as the library
// runs it); the reference runs the same way.
class OneThread {
 public:
  OneThread() : m_saved(cv::getNumThreads()) { cv::setNumThreads(1); }
  ~OneThread() { cv::setNumThreads(m_saved); }

 private:
  int m_saved;
};

void expect_same_box(const RK_NBox& box, int n, const Found& expected, int rows, int cols, const std::string& what) {
  ASSERT_EQ(n, expected.n) << what;
  ASSERT_EQ(box.valid, expected.n > 0) << what;
  if (expected.n == 0) return;
  RK_NBox want;
  want.set(expected.rect.x, expected.rect.y, expected.rect.width, expected.rect.height, rows, cols);
  EXPECT_EQ(box.bottom_left.x, want.bottom_left.x) << what;
  EXPECT_EQ(box.bottom_left.y, want.bottom_left.y) << what;
  EXPECT_EQ(box.top_right.x, want.top_right.x) << what;
  EXPECT_EQ(box.top_right.y, want.top_right.y) << what;
  EXPECT_EQ(box.size.x, want.size.x) << what;
  EXPECT_EQ(box.size.y, want.size.y) << what;
}

TEST(DetectCrossCheck, BoxesEqualOpenCVsOwnToThePixel) {
  struct Photo {
    std::string name;
    cv::Mat bgr;
  };
  std::vector<Photo> photos;
  for (const char* name : {"astronaut_640x480.jpg", "grace_hopper.jpg", "camera.png", "coffee.jpg"}) {
    photos.push_back({name, load_photo(name)});
  }
  photos.push_back({"mosaic", mosaic()});
  std::vector<CascadePair> pairs = cascade_pairs();
  int compared = 0, with_detections = 0;
  for (CascadePair& pair : pairs) {
    RK_CascadeClassifier ours;
    ASSERT_TRUE(ours.load(pair.record)) << pair.name;
    for (const Photo& photo : photos) {
      const RK_Image picture = rk_engine_image(photo.bgr);
      cv::Mat grey;
      cv::cvtColor(photo.bgr, grey, cv::COLOR_BGR2GRAY);
      for (const Params& p : kParams) {
        const std::string what = std::string(pair.name) + " cascade, " + photo.name + ", " + p.name;
        Found expected;
        {
          OneThread one;
          expected = reference_search(pair.opencv, grey, p);
        }
        RK_NBox box;
        const int n = detect_colour(picture, ours, box, p.top, p.left, p.width, p.height, p.scale, p.mode, p.minprop,
                                    p.maxprop);
        expect_same_box(box, n, expected, grey.rows, grey.cols, what + " (colour)");
        RK_Array2D<unsigned char> grey_array = to_grey_array(grey);
        RK_NBox grey_box;
        const int grey_n = detect_grey(grey_array, ours, grey_box, p.top, p.left, p.width, p.height, p.scale, p.mode,
                                       p.minprop, p.maxprop);
        expect_same_box(grey_box, grey_n, expected, grey.rows, grey.cols, what + " (grey)");
        ++compared;
        with_detections += expected.n > 0;
      }
    }
  }
  EXPECT_EQ(compared, 3 * 5 * 6);
  // Only the coffee cup has no face: most comparisons are of real detections.
  EXPECT_GE(with_detections, compared / 3);
}

// ---------------------------------------------------------------------------
// Known answers and repeatability.

TEST(Detect, HeadBoxFramesTheAstronautsHead) {
  const RK_Image picture = rk_engine_image(load_photo("astronaut_640x480.jpg"));
  RK_CascadeClassifier cascade = head_classifier();
  RK_NBox box;
  ASSERT_GE(detect_colour(picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f), 1);
  // Her eyes, read off the photograph at (253, 126) and (307, 129) pixels
  // from the top-left, land near the pipeline's eye guesses (0.35, 0.6) and
  // (0.65, 0.6) of the head box.
  struct Eye {
    float x, y, guess_x;
  };
  for (const Eye& eye : {Eye{253.0f, 126.0f, 0.35f}, Eye{307.0f, 129.0f, 0.65f}}) {
    const float u = (eye.x / 640.0f - box.bottom_left.x) / box.size.x;
    const float v = (1.0f - eye.y / 480.0f - box.bottom_left.y) / box.size.y;
    EXPECT_NEAR(u, eye.guess_x, 0.06f);
    EXPECT_NEAR(v, 0.6f, 0.06f);
  }
}

// The search runs on the library's own threads and leaves OpenCV's setting
// (a process-wide one a host may rely on) alone.
TEST(Detect, RepeatedCallsGiveTheSameBoxAndLeaveOpenCVsThreadsAlone) {
  const RK_Image picture = rk_engine_image(mosaic());
  RK_CascadeClassifier cascade = head_classifier();
  const int saved = cv::getNumThreads();
  cv::setNumThreads(4);
  RK_NBox first;
  const int n = detect_colour(picture, cascade, first, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.0f, 0.0f);
  EXPECT_EQ(cv::getNumThreads(), 4);
  ASSERT_GE(n, 3) << "the mosaic should show several heads, so that their order matters";
  for (int i = 0; i < 60; ++i) {
    RK_NBox box;
    ASSERT_EQ(detect_colour(picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.0f, 0.0f), n);
    ASSERT_EQ(box.bottom_left.x, first.bottom_left.x) << "call " << i;
    ASSERT_EQ(box.bottom_left.y, first.bottom_left.y) << "call " << i;
    ASSERT_EQ(box.size.x, first.size.x) << "call " << i;
  }
  EXPECT_EQ(cv::getNumThreads(), 4);
  cv::setNumThreads(saved);
}

}  // namespace
