// The library's own LBP cascade search against OpenCV's detector: every
// rectangle, in OpenCV's order, for the model pack's cascades and random tree
// cascades over photographs, data-set pictures and synthetic pictures; and
// its steps (grey conversion, equalisation, shrinking, grouping) against
// OpenCV's functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <sched.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"
#include "detect/RK_LbpCascadeEvaluator.h"
#include "detect/RK_WorkerPool.h"
#include "detect/RK_LinearResize.h"
#include "detect/grey_conversion.h"
#include "detect/RK_RectGrouping.h"
#include "tests/detect/detect_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/memory_limit.h"
#include "tests/support/syscall_filter.h"

namespace {

using namespace detect_fixtures;
namespace fs = std::filesystem;

// OpenCV's classifier loaded from the record's cascade text.
cv::CascadeClassifier opencv_classifier(const RK_Cascade& cascade) {
  cv::CascadeClassifier classifier;
  cv::FileStorage text(cascade.opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
  EXPECT_TRUE(classifier.read(text.getFirstTopLevelNode()));
  return classifier;
}

RK_Cascade model_cascade(const char* name) {
  const std::string path = std::string(OSPREL_BINARY_DIR) + "/models/" + name;
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  RK_Cascade cascade;
  EXPECT_TRUE(in && cascade.read(*in)) << path;
  return cascade;
}

std::vector<cv::Rect> as_cv(const std::vector<rk_rect>& rects) {
  std::vector<cv::Rect> out;
  for (const rk_rect& r : rects) out.emplace_back(r.x, r.y, r.width, r.height);
  return out;
}

std::string describe(const std::vector<cv::Rect>& rects) {
  std::ostringstream text;
  for (const cv::Rect& r : rects) text << " (" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
  return text.str();
}

// OpenCV's order is fixed only on one thread; the reference runs there.
std::vector<cv::Rect> opencv_search(cv::CascadeClassifier& classifier, const cv::Mat& grey, double step,
                                    int neighbours, cv::Size min_size, cv::Size max_size) {
  const int saved = cv::getNumThreads();
  cv::setNumThreads(1);
  std::vector<cv::Rect> found;
  classifier.detectMultiScale(grey, found, step, neighbours, neighbours == 3 ? 7 : 3, min_size, max_size);
  cv::setNumThreads(saved);
  return found;
}

std::vector<cv::Rect> our_search(RK_LbpCascadeEvaluator& evaluator, const cv::Mat& grey, double step, int neighbours,
                                 cv::Size min_size, cv::Size max_size, int threads = 0) {
  std::vector<rk_rect> found;
  evaluator.detect(grey.data, static_cast<std::ptrdiff_t>(grey.step), grey.rows, grey.cols, step, neighbours,
                   rk_size{min_size.width, min_size.height}, rk_size{max_size.width, max_size.height}, found, threads);
  return as_cv(found);
}

// One search: a part of the picture (equalised, as the library searches it),
// the scale step, the neighbour threshold and the size limits as fractions
// of the part's height (0: none).
struct Search {
  float top, left, width, height;
  double step;
  int neighbours;
  float min_fraction, max_fraction;
};

const Search kSearches[] = {
    {0.0f, 0.0f, 1.0f, 1.0f, 1.15, 3, 0.2f, 0.99f},   // the engine's head search
    {0.0f, 0.0f, 1.0f, 1.0f, 1.05, 3, 0.1f, 0.0f},    // fine steps, no maximum
    {0.1f, 0.2f, 0.7f, 0.6f, 1.1, 3, 0.3f, 0.9f},     // part of the picture
    {0.05f, 0.0f, 1.0f, 0.95f, 1.3, 3, 0.0f, 0.8f},   // coarse steps, the default minimum
    {0.0f, 0.0f, 1.0f, 1.0f, 1.5, 3, 0.45f, 0.999f},  // the head confirmation's limits
    {0.0f, 0.0f, 1.0f, 1.0f, 1.2, 0, 0.15f, 0.0f},    // raw detections, ungrouped
    {0.2f, 0.1f, 0.6f, 0.7f, 1.25, 1, 0.2f, 0.0f},    // a low threshold keeps small groups
};

cv::Size limit(int height, float fraction, cv::Size base) {
  const int h = static_cast<int>(std::lround(height * fraction));
  return cv::Size(static_cast<int>(std::lround(static_cast<float>(base.width * h) / base.height)), h);
}

// Runs every search on `grey` with both detectors and fails on any
// difference. Returns the number of searches that found something.
int compare_searches(RK_LbpCascadeEvaluator& ours, cv::CascadeClassifier& opencv, const cv::Mat& grey,
                     const std::string& what) {
  int with_detections = 0;
  const cv::Size base = opencv.getOriginalWindowSize();
  for (const Search& s : kSearches) {
    const cv::Rect part(static_cast<int>(s.left * grey.cols), static_cast<int>(s.top * grey.rows),
                        static_cast<int>(s.width * grey.cols), static_cast<int>(s.height * grey.rows));
    cv::Mat window = grey(part).clone();
    cv::equalizeHist(window, window);
    const int least = std::max(static_cast<int>(std::lround(0.15 * grey.rows)), 5);
    const cv::Size min_size = s.min_fraction > 0 ? limit(part.height, s.min_fraction, base) : cv::Size(least, least);
    const cv::Size max_size = s.max_fraction > 0 ? limit(part.height, s.max_fraction, base) : cv::Size();
    const std::vector<cv::Rect> expected = opencv_search(opencv, window, s.step, s.neighbours, min_size, max_size);
    const std::vector<cv::Rect> found = our_search(ours, window, s.step, s.neighbours, min_size, max_size);
    EXPECT_EQ(found, expected) << what << ", step " << s.step << ", neighbours " << s.neighbours << ", part "
                               << part << ", limits " << min_size << " " << max_size << "\nours:  " << describe(found)
                               << "\nOpenCV:" << describe(expected);
    with_detections += !expected.empty();
  }
  return with_detections;
}

cv::Mat grey_of(const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

struct ModelCascade {
  std::string name;
  RK_Cascade record;
};

// The model pack's cascades, one of each distinct record (HS.data and
// head.cascade hold the same bytes, the model pack test checks that; OpenCV's
// framed head cascade lies beside them).
std::vector<ModelCascade> model_cascades() {
  std::vector<ModelCascade> out;
  std::vector<std::vector<unsigned char>> seen;
  for (const char* name : {"HS.data", "head.cascade", "opencv-framed/HS.data", "verify.cascade"}) {
    RK_Cascade record = model_cascade(name);
    std::vector<unsigned char> bytes = record_bytes(record);
    if (std::find(seen.begin(), seen.end(), bytes) != seen.end()) continue;
    seen.push_back(std::move(bytes));
    out.push_back({name, std::move(record)});
  }
  EXPECT_GE(out.size(), 2u) << "head and verify cascades";
  return out;
}

// A cascade of random trees of one to three nodes over random features, for
// the tree walk the model pack's stump cascades never take. Each stage passes
// most windows; its threshold is one OpenCV's loader can hold
// exactly (a float less 1e-5 in float).
RK_Cascade random_tree_cascade(std::mt19937& random, int window, int stages) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  RK_Cascade c;
  c.stump_based = 0;
  c.window_width = c.window_height = c.evaluator_width = c.evaluator_height = window;
  for (int f = 0; f < 40; ++f) {
    rk_cascade_rect r;
    r.width = 1 + below(window / 3);
    r.height = 1 + below(window / 3);
    r.x = below(window - 3 * r.width + 1);
    r.y = below(window - 3 * r.height + 1);
    c.features.push_back(r);
  }
  for (int s = 0; s < stages; ++s) {
    rk_cascade_stage stage;
    stage.first = static_cast<std::int32_t>(c.node_counts.size());
    stage.ntrees = 2 + below(4);
    stage.threshold = static_cast<float>((0.3 * unit(random) - 0.25) * stage.ntrees) - 1e-5f;
    c.stages.push_back(stage);
    for (int t = 0; t < stage.ntrees; ++t) {
      // A chain: node i leads to node i + 1 on one side and to leaf i on the
      // other; the last node's two sides are leaves k - 1 and k.
      const int k = 1 + below(3);
      c.node_counts.push_back(k);
      for (int i = 0; i < k; ++i) {
        rk_cascade_node node;
        node.feature = below(static_cast<int>(c.features.size()));
        node.left = -i;
        node.right = i + 1 < k ? i + 1 : -k;
        if (random() % 2) std::swap(node.left, node.right);
        c.nodes.push_back(node);
        for (int w = 0; w < RK_Cascade::kLbpSubsetWords; ++w) c.subsets.push_back(static_cast<std::int32_t>(random()));
      }
      for (int i = 0; i <= k; ++i) c.leaves.push_back(unit(random));
    }
  }
  EXPECT_TRUE(c.well_formed());
  return c;
}

// Face crops for synthetic pictures: the bundled photographs' faces as
// OpenCV's frontal-face cascade finds them, grown by half on each side.
std::vector<cv::Mat> face_crops() {
  cv::CascadeClassifier faces(verify_xml());
  std::vector<cv::Mat> crops;
  for (const char* name : {"astronaut_640x480.jpg", "grace_hopper.jpg"}) {
    const cv::Mat photo = load_photo(name);
    std::vector<cv::Rect> found;
    faces.detectMultiScale(grey_of(photo), found, 1.1, 3, 0, cv::Size(60, 60));
    for (const cv::Rect& f : found) {
      const cv::Rect grown = cv::Rect(f.x - f.width / 2, f.y - f.height / 2, 2 * f.width, 2 * f.height) &
                             cv::Rect(0, 0, photo.cols, photo.rows);
      crops.push_back(grey_of(photo(grown)));
    }
  }
  EXPECT_GE(crops.size(), 2u);
  return crops;
}

// A 640 x 480 background of smooth shading, noise and blurred blocks.
cv::Mat background(std::mt19937& random) {
  cv::Mat grey(480, 640, CV_8UC1);
  for (int r = 0; r < grey.rows; ++r) {
    for (int c = 0; c < grey.cols; ++c)
      grey.at<unsigned char>(r, c) = static_cast<unsigned char>((r / 3 + c / 5) % 256);
  }
  for (int k = 0; k < 25; ++k) {
    const cv::Rect block(static_cast<int>(random() % 600), static_cast<int>(random() % 440), 10 + random() % 120,
                         10 + random() % 90);
    grey(block & cv::Rect(0, 0, 640, 480)).setTo(cv::Scalar(static_cast<double>(random() % 256)));
  }
  cv::Mat noise(grey.size(), CV_8UC1);
  cv::randn(noise, 0, 12);
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 1.5);
  return grey + noise;
}

// `count` face crops pasted at random places and sizes (48 to 200 pixels).
cv::Mat many_faces(std::mt19937& random, const std::vector<cv::Mat>& crops, int count) {
  cv::Mat picture = background(random);
  for (int k = 0; k < count; ++k) {
    const cv::Mat& crop = crops[k % crops.size()];
    const int side = 48 + static_cast<int>(random() % 153);
    cv::Mat scaled;
    cv::resize(crop, scaled, cv::Size(side, side * crop.rows / crop.cols), 0, 0, cv::INTER_AREA);
    const cv::Rect place(static_cast<int>(random() % (640 - scaled.cols)),
                         static_cast<int>(random() % (480 - scaled.rows)), scaled.cols, scaled.rows);
    scaled.copyTo(picture(place));
  }
  return picture;
}

// Every `step`-th JPEG of a data-set folder (sorted by name), shrunk to at
// most 640 pixels on its longer side; none without the data.
std::vector<std::pair<std::string, cv::Mat>> data_pictures(const std::string& folder, std::size_t step) {
  std::vector<std::pair<std::string, cv::Mat>> out;
  const fs::path dir = fs::path(OSPREL_SHARED_DATA) / folder;
  if (!fs::is_directory(dir)) return out;
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".jpg") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (std::size_t i = 0; i < files.size(); i += step) {
    cv::Mat grey = cv::imread(files[i].string(), cv::IMREAD_GRAYSCALE);
    if (grey.empty()) continue;
    const double shrink = 640.0 / std::max(grey.cols, grey.rows);
    if (shrink < 1.0) cv::resize(grey, grey, cv::Size(), shrink, shrink, cv::INTER_AREA);
    out.emplace_back(files[i].filename().string(), grey);
  }
  return out;
}

// Compares both detectors over the pictures with every model-pack cascade.
// Returns the number of searches that found something.
int compare_model_cascades(const std::vector<std::pair<std::string, cv::Mat>>& pictures) {
  int with_detections = 0;
  for (ModelCascade& m : model_cascades()) {
    RK_LbpCascadeEvaluator ours;
    EXPECT_TRUE(ours.load(m.record)) << m.name;
    cv::CascadeClassifier opencv = opencv_classifier(m.record);
    for (const auto& [name, grey] : pictures)
      with_detections += compare_searches(ours, opencv, grey, m.name + ", " + name);
  }
  return with_detections;
}

// ---------------------------------------------------------------------------
// The steps.

TEST(LbpSearchSteps, GreyConversionEqualsOpenCVsForEveryColour) {
  cv::Mat bgr(256 * 256, 256, CV_8UC3);
  for (int r = 0; r < bgr.rows; ++r) {
    for (int c = 0; c < bgr.cols; ++c) bgr.at<cv::Vec3b>(r, c) = cv::Vec3b(c, r % 256, r / 256);
  }
  const cv::Mat grey = grey_of(bgr);
  int wrong = 0;
  for (int r = 0; r < bgr.rows; ++r) {
    for (int c = 0; c < bgr.cols; ++c) {
      const cv::Vec3b p = bgr.at<cv::Vec3b>(r, c);
      wrong += rk_grey_value(p[0], p[1], p[2]) != grey.at<unsigned char>(r, c);
    }
  }
  EXPECT_EQ(wrong, 0);

  // The engine's picture is stored bottom row first, with opacity.
  const cv::Mat photo = load_photo("grace_hopper.jpg");
  RK_Array2D<unsigned char> upright;
  rk_upright_grey(rk_engine_image(photo), upright);
  EXPECT_TRUE(std::equal(upright.block(), upright.block() + upright.count(), grey_of(photo).data));
}

TEST(LbpSearchSteps, EqualisationEqualsOpenCVs) {
  std::mt19937 random(7);
  struct Case {
    const char* what;
    cv::Mat grey;
  };
  std::vector<Case> cases = {{"photo", grey_of(load_photo("camera.png"))},
                             {"one value", cv::Mat(9, 13, CV_8UC1, cv::Scalar(77))},
                             {"two values", cv::Mat(1, 2, CV_8UC1, cv::Scalar(0))},
                             {"noise", cv::Mat(31, 17, CV_8UC1)}};
  cases[2].grey.at<unsigned char>(0, 1) = 255;
  cv::randu(cases[3].grey, 0, 256);
  for (Case& c : cases) {
    // A part of a larger picture: the stride differs from the width.
    cv::Mat frame(c.grey.rows + 4, c.grey.cols + 6, CV_8UC1, cv::Scalar(3));
    cv::Mat part = frame(cv::Rect(2, 1, c.grey.cols, c.grey.rows));
    c.grey.copyTo(part);
    cv::Mat expected_frame = frame.clone();
    cv::Mat expected = expected_frame(cv::Rect(2, 1, c.grey.cols, c.grey.rows));
    cv::equalizeHist(expected, expected);
    rk_equalise_histogram(part.data, static_cast<std::ptrdiff_t>(frame.step), part.rows, part.cols);
    EXPECT_EQ(cv::countNonZero(frame != expected_frame), 0) << c.what;
  }
}

TEST(LbpSearchSteps, ShrinkingEqualsOpenCVsExactLinearResize) {
  cv::Mat source(97, 131, CV_8UC1);
  cv::randu(source, 0, 256);
  cv::Mat photo = grey_of(load_photo("astronaut_640x480.jpg"));
  struct Case {
    cv::Mat* source;
    cv::Size size;
  };
  const Case cases[] = {
      {&photo, {557, 417}}, {&photo, {320, 240}},  // exactly half: OpenCV's area path
      {&photo, {639, 479}}, {&photo, {101, 76}}, {&photo, {33, 1}},  {&photo, {1, 9}},
      {&source, {130, 96}}, {&source, {66, 49}}, {&source, {7, 5}},  {&source, {131, 97}},
      {&source, {200, 150}},  // growing: the edges repeat
  };
  RK_LinearResize resize;
  for (const Case& c : cases) {
    cv::Mat expected;
    cv::resize(*c.source, expected, c.size, 0, 0, cv::INTER_LINEAR_EXACT);
    cv::Mat ours(c.size, CV_8UC1);
    resize.plan(c.source->cols, c.source->rows, c.size.width, c.size.height);
    for (int r = 0; r < ours.rows; ++r) {
      resize.row(c.source->data, static_cast<std::ptrdiff_t>(c.source->step), r, ours.ptr(r));
    }
    EXPECT_EQ(cv::countNonZero(ours != expected), 0) << c.source->size() << " to " << c.size;
  }
}

TEST(LbpSearchSteps, GroupingEqualsOpenCVsGroupRectangles) {
  std::mt19937 random(11);
  RK_RectGrouping grouping;
  for (int trial = 0; trial < 200; ++trial) {
    // Clusters of jittered rectangles, some nested, some alone.
    std::vector<cv::Rect> rects;
    const int clusters = 1 + trial % 6;
    for (int k = 0; k < clusters; ++k) {
      const int size = 20 + static_cast<int>(random() % 120);
      const int x = static_cast<int>(random() % 400), y = static_cast<int>(random() % 300);
      const int members = 1 + static_cast<int>(random() % 9);
      for (int m = 0; m < members; ++m) {
        const int j = size / 6 + 1;
        const int s = size + static_cast<int>(random() % j) - j / 2;
        rects.emplace_back(x + static_cast<int>(random() % j) - j / 2, y + static_cast<int>(random() % j) - j / 2, s,
                           s);
      }
    }
    std::shuffle(rects.begin(), rects.end(), random);
    for (int threshold : {0, 1, 2, 3, 5}) {
      std::vector<cv::Rect> expected = rects;
      cv::groupRectangles(expected, threshold, 0.2);
      std::vector<rk_rect> ours;
      for (const cv::Rect& r : rects) ours.push_back(rk_rect{r.x, r.y, r.width, r.height});
      grouping.group(ours, threshold, 0.2);
      ASSERT_EQ(as_cv(ours), expected) << "trial " << trial << ", threshold " << threshold;
    }
  }
}

// ---------------------------------------------------------------------------
// Whole searches.

TEST(LbpSearch, EqualsOpenCVOnTheBundledPhotographs) {
  std::vector<std::pair<std::string, cv::Mat>> pictures;
  for (const char* name : {"astronaut_640x480.jpg", "grace_hopper.jpg", "camera.png", "coffee.jpg"}) {
    pictures.emplace_back(name, grey_of(load_photo(name)));
  }
  pictures.emplace_back("mosaic", grey_of(mosaic()));
  const int with_detections = compare_model_cascades(pictures);
  const int searches = static_cast<int>(2 * pictures.size() * std::size(kSearches));
  // Many searches find faces: the comparison is of real detections (the
  // coffee cup has none, and the verify cascade's limits skip small faces).
  EXPECT_GE(with_detections, searches / 3);
}

TEST(LbpSearch, EqualsOpenCVOnDataSetPhotographs) {
  std::vector<std::pair<std::string, cv::Mat>> pictures = data_pictures("landmarks68/images", 300);
  const std::size_t faces = pictures.size();
  for (auto& p : data_pictures("nonfaces", 600)) pictures.push_back(std::move(p));
  if (pictures.empty()) GTEST_SKIP() << "no data set under " << OSPREL_SHARED_DATA;
  const int with_detections = compare_model_cascades(pictures);
  EXPECT_GE(with_detections, static_cast<int>(faces)) << "the photographs of faces should show some";
}

TEST(LbpSearch, EqualsOpenCVOnSyntheticPictures) {
  std::mt19937 random(3);
  const std::vector<cv::Mat> crops = face_crops();
  std::vector<std::pair<std::string, cv::Mat>> pictures;
  pictures.emplace_back("twelve faces", many_faces(random, crops, 12));
  pictures.emplace_back("twenty faces", many_faces(random, crops, 20));
  pictures.emplace_back("no face", background(random));
  pictures.emplace_back("flat grey", cv::Mat(480, 640, CV_8UC1, cv::Scalar(128)));
  pictures.emplace_back("small", many_faces(random, crops, 3)(cv::Rect(100, 100, 90, 81)));
  compare_model_cascades(pictures);
}

TEST(LbpSearch, EqualsOpenCVWithTreeCascades) {
  std::mt19937 random(5);
  // Half-size pictures: the trees pass many windows, which makes long runs.
  std::vector<cv::Mat> pictures = {grey_of(load_photo("astronaut_640x480.jpg")), grey_of(mosaic()),
                                   background(random)};
  for (cv::Mat& p : pictures) cv::resize(p, p, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
  int with_detections = 0;
  for (int k = 0; k < 3; ++k) {
    const RK_Cascade cascade = random_tree_cascade(random, 20 + 4 * k, 8 + 2 * k);
    RK_LbpCascadeEvaluator ours;
    ASSERT_TRUE(ours.load(cascade));
    cv::CascadeClassifier opencv = opencv_classifier(cascade);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      with_detections += compare_searches(ours, opencv, pictures[i],
                                          "tree cascade " + std::to_string(k) + ", picture " + std::to_string(i));
    }
  }
  EXPECT_GE(with_detections, 9);
}

// Small random parts of pictures with random steps, limits and thresholds:
// odd sizes, pictures barely larger than the window, factors of 2 and more
// (the one-pixel scan), exact halvings, limits that keep one scale or none.
TEST(LbpSearch, EqualsOpenCVOnRandomSmallSearches) {
  std::mt19937 random(13);
  const cv::Mat photos[] = {grey_of(load_photo("astronaut_640x480.jpg")), grey_of(mosaic())};
  RK_LbpCascadeEvaluator verify, trees;
  ASSERT_TRUE(verify.load(model_cascade("verify.cascade")));
  const RK_Cascade tree_record = random_tree_cascade(random, 20, 6);
  ASSERT_TRUE(trees.load(tree_record));
  cv::CascadeClassifier opencv_verify = opencv_classifier(model_cascade("verify.cascade"));
  cv::CascadeClassifier opencv_trees = opencv_classifier(tree_record);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int with_detections = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const cv::Mat& photo = photos[trial % 2];
    const int cols = 20 + below(220), rows = 20 + below(180);
    const cv::Rect part(below(photo.cols - cols), below(photo.rows - rows), cols, rows);
    cv::Mat grey = photo(part).clone();
    if (trial % 5 == 0) cv::resize(photo, grey, cv::Size(2 * cols, 2 * rows), 0, 0, cv::INTER_AREA);
    const double step = trial % 7 == 0 ? 2.0 : 1.05 + 0.45 * (random() % 1000) / 1000.0;
    const int neighbours = below(5);
    const int least = 16 + below(40);
    const cv::Size min_size = trial % 3 == 0 ? cv::Size() : cv::Size(least, least + below(5));
    const cv::Size max_size = trial % 4 == 0 ? cv::Size(least + below(100), least + below(100)) : cv::Size();
    const bool use_trees = trial % 3 == 1;
    RK_LbpCascadeEvaluator& ours = use_trees ? trees : verify;
    cv::CascadeClassifier& opencv = use_trees ? opencv_trees : opencv_verify;
    const std::vector<cv::Rect> expected = opencv_search(opencv, grey, step, neighbours, min_size, max_size);
    const std::vector<cv::Rect> found = our_search(ours, grey, step, neighbours, min_size, max_size);
    ASSERT_EQ(found, expected) << "trial " << trial << ": " << grey.size() << ", step " << step << ", neighbours "
                               << neighbours << ", limits " << min_size << " " << max_size
                               << (use_trees ? ", trees" : ", verify cascade") << "\nours:  " << describe(found)
                               << "\nOpenCV:" << describe(expected);
    with_detections += !expected.empty();
  }
  EXPECT_GE(with_detections, 30);
}

TEST(LbpSearch, ResultsDoNotDependOnTheThreadCount) {
  std::mt19937 random(9);
  const cv::Mat grey = many_faces(random, face_crops(), 12);
  RK_LbpCascadeEvaluator ours;
  ASSERT_TRUE(ours.load(model_cascade("verify.cascade")));
  for (int neighbours : {0, 3}) {
    const std::vector<cv::Rect> one = our_search(ours, grey, 1.1, neighbours, cv::Size(24, 24), cv::Size(), 1);
    ASSERT_GE(one.size(), 4u) << "the faces should give several detections, so that their order matters";
    for (int threads : {2, 3, 8}) {
      EXPECT_EQ(our_search(ours, grey, 1.1, neighbours, cv::Size(24, 24), cv::Size(), threads), one)
          << threads << " threads, neighbours " << neighbours;
    }
  }
}

// Callers on several threads at once (a trainer's parallel searches), each
// with its own evaluator: the pool serves one, the others run on their own
// thread, and every result is the same.
TEST(LbpSearch, SimultaneousCallersGetTheSameResults) {
  std::mt19937 random(17);
  const cv::Mat grey = many_faces(random, face_crops(), 10);
  const RK_Cascade record = model_cascade("verify.cascade");
  RK_LbpCascadeEvaluator reference;
  ASSERT_TRUE(reference.load(record));
  const std::vector<cv::Rect> expected = our_search(reference, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 1);
  ASSERT_FALSE(expected.empty());
  constexpr int kCallers = 4;
  std::vector<std::vector<cv::Rect>> results(kCallers);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      RK_LbpCascadeEvaluator ours;
      if (!ours.load(record)) return;
      for (int repeat = 0; repeat < 3; ++repeat)
        results[c] = our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 2);
    });
  }
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) EXPECT_EQ(results[c], expected) << "caller " << c;
}

TEST(LbpSearch, AForkedChildSearchesOnItsOwnThreads) {
  const cv::Mat grey = grey_of(mosaic());
  RK_LbpCascadeEvaluator ours;
  ASSERT_TRUE(ours.load(model_cascade("verify.cascade")));
  // The parent's pool has its threads before the fork.
  const std::vector<cv::Rect> expected = our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 3);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run_in_child([&] { EXPECT_EQ(our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 3), expected); }),
            "exit 0")
      << "the child's search";
  EXPECT_EQ(our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 3), expected);
}

// The default thread count follows the cores the process may run on: a
// child pinned to one core searches on its calling thread alone, one pinned to
// two uses two threads.
TEST(LbpSearch, DefaultThreadsFollowTheProcesssCpuAffinity) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  for (std::size_t count = 1; count <= std::min<std::size_t>(2, cpus.size()); ++count) {
    SCOPED_TRACE(count);
    EXPECT_EQ(run_in_child([&] {
                cpu_set_t share;
                CPU_ZERO(&share);
                for (std::size_t k = 0; k < count; ++k) CPU_SET(cpus[k], &share);
                ASSERT_EQ(sched_setaffinity(0, sizeof share, &share), 0);
                EXPECT_EQ(RK_WorkerPool::default_threads(), static_cast<int>(count));
              }),
              "exit 0");
  }
}

// A process that may start no more threads still gets its search, on the
// calling thread: a child whose pool starts fresh, with thread starts
// forbidden, searches as the parent did.
TEST(LbpSearch, WithoutThreadsToStartTheCallerSearchesAlone) {
  const cv::Mat grey = grey_of(mosaic());
  RK_LbpCascadeEvaluator ours;
  ASSERT_TRUE(ours.load(model_cascade("verify.cascade")));
  const std::vector<cv::Rect> expected = our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 1);
  ASSERT_FALSE(expected.empty());
  // Thread starts fail as under a host's limit on threads: clone and clone3
  // answer EAGAIN.
  EXPECT_EQ(run_in_child([&] {
              ASSERT_TRUE(forbid_syscalls(__NR_clone, __NR_clone3, EAGAIN));
              std::vector<cv::Rect> found;
              EXPECT_NO_THROW(found = our_search(ours, grey, 1.1, 3, cv::Size(24, 24), cv::Size(), 3))
                  << "the search threw when no thread could start";
              EXPECT_EQ(found, expected);
            }),
            "exit 0");
}

// Every worker keeps an integral of the largest scale: on a big picture
// searched from the base window up, fewer workers search, so that asking for
// eight threads costs no more memory than the integrals' budget (256 MB)
// allows. A child capped at 400 MB more than it has searches a 4000 x 4000
// picture (64 MB integrals; eight of them would not fit) as one thread does.
TEST(LbpSearch, WorkersOnAHugePictureStayWithinTheIntegralsBudget) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory leaves the address space uncapped";
#endif
  cv::Mat grey(4000, 4000, CV_8UC1);
  cv::RNG(5).fill(grey, cv::RNG::UNIFORM, 0, 256);
  RK_LbpCascadeEvaluator ours;
  ASSERT_TRUE(ours.load(model_cascade("verify.cascade")));
  const cv::Size base(ours.base_window().width, ours.base_window().height);
  const std::vector<cv::Rect> expected = our_search(ours, grey, 1.1, 0, base, base * 2, 1);
  EXPECT_EQ(run_in_child([&] {
              RK_LbpCascadeEvaluator fresh;
              ASSERT_TRUE(fresh.load(model_cascade("verify.cascade")));
              LimitAddressSpaceToCurrentPlus(std::size_t{400} << 20);
              std::vector<cv::Rect> found;
              EXPECT_NO_THROW(found = our_search(fresh, grey, 1.1, 0, base, base * 2, 8)) << "out of memory";
              EXPECT_EQ(found, expected);
            }),
            "exit 0");
}

TEST(LbpSearch, RefusesWhatOpenCVRefusesAndSearchesTheNearestScaleOutsideTheLimits) {
  const cv::Mat grey = grey_of(load_photo("astronaut_640x480.jpg"));
  RK_LbpCascadeEvaluator ours;
  EXPECT_TRUE(our_search(ours, grey, 1.1, 3, cv::Size(), cv::Size()).empty()) << "empty evaluator";
  ASSERT_TRUE(ours.load(model_cascade("verify.cascade")));
  for (double step : {1.0, 0.5, -2.0, std::nan("")}) {
    EXPECT_TRUE(our_search(ours, grey, step, 3, cv::Size(), cv::Size()).empty()) << step;
  }
  EXPECT_TRUE(our_search(ours, grey(cv::Rect(0, 0, 23, 100)), 1.1, 0, cv::Size(), cv::Size()).empty());
  // Limits that no scale meets leave the one nearest the minimum size.
  cv::CascadeClassifier opencv = opencv_classifier(model_cascade("verify.cascade"));
  struct Limits {
    cv::Size least, most;
    bool finds;  // the astronaut's face is found at that scale
  };
  for (const Limits& l : {Limits{{200, 200}, {100, 100}, true}, Limits{{1000, 1000}, {}, false},
                          Limits{{}, {20, 20}, true}}) {
    const std::vector<cv::Rect> expected = opencv_search(opencv, grey, 1.1, 0, l.least, l.most);
    EXPECT_EQ(expected.empty(), !l.finds) << l.least << " " << l.most;
    EXPECT_EQ(our_search(ours, grey, 1.1, 0, l.least, l.most), expected) << l.least << " " << l.most;
  }
  RK_Cascade broken = model_cascade("verify.cascade");
  broken.features[0].x = 1000;
  EXPECT_FALSE(ours.load(broken));
  EXPECT_TRUE(ours.empty());
}

}  // namespace
