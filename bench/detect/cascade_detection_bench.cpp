// Head search on a 640x480 photograph: the library's detect_colour against
// the same OpenCV calls made directly (grey conversion, flip, equalisation of
// the window, multi-scale detection), and the cost of loading the head
// cascade record.
//
// OSPREL_HEAD_CASCADE=FILE names another HS.data (a trained head cascade) to
// time beside the model pack's in the same run: BM_DetectColour/1.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_CascadeClassifier.h"
#include "detect/cascade_detection.h"
#include "image/RK_Image.h"
#include "tools/writers/photo_sources.h"

namespace {

std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Scene {
  RK_Image picture;
  std::vector<unsigned char> record;
  RK_CascadeClassifier cascade;
  RK_CascadeClassifier other;  // OSPREL_HEAD_CASCADE's, when named and readable
  cv::CascadeClassifier opencv;  // OpenCV's detector for the same record
  bool ok = false, other_ok = false;

  Scene() {
    const cv::Mat bgr = cv::imread(std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg");
    record = read_bytes(std::string(OSPREL_BINARY_DIR) + "/models/HS.data");
    RK_InStream in(record.data(), record.size());
    if (bgr.empty() || !cascade.read(in)) return;
    cv::FileStorage text(cascade.cascade().opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!opencv.read(text.getFirstTopLevelNode())) return;
    picture = rk_engine_image(bgr);
    ok = true;
    if (const char* path = std::getenv("OSPREL_HEAD_CASCADE")) {
      const std::vector<unsigned char> other_record = read_bytes(path);
      RK_InStream other_in(other_record.data(), other_record.size());
      other_ok = other.read(other_in);
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// The engine's head search: defaults of the detection parameters; argument 0
// times the model pack's head cascade, 1 OSPREL_HEAD_CASCADE's.
void BM_DetectColour(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  const bool other = state.range(0) == 1;
  if (other && !s.other_ok) return state.SkipWithError("OSPREL_HEAD_CASCADE not set or not a readable HS.data");
  RK_CascadeClassifier& cascade = other ? s.other : s.cascade;
  for (auto _ : state) {
    RK_NBox box;
    benchmark::DoNotOptimize(
        detect_colour(s.picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f));
  }
}

// The same OpenCV calls made directly, with OpenCV's thread count set to
// `threads` outside the timed loop.
void BM_OpenCVDirect(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  const int saved = cv::getNumThreads();
  cv::setNumThreads(static_cast<int>(state.range(0)));
  const cv::Mat colour(s.picture.rows(), s.picture.cols(), CV_8UC4, s.picture.block());
  const cv::Rect window(1, 0, 638, 479);
  for (auto _ : state) {
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGRA2GRAY);
    cv::flip(grey, grey, 0);
    cv::Mat view = grey(window);
    cv::equalizeHist(view, view);
    std::vector<cv::Rect> found;
    s.opencv.detectMultiScale(view, found, 1.15, 3, 7, cv::Size(96, 96), cv::Size(474, 474));
    benchmark::DoNotOptimize(found.data());
  }
  cv::setNumThreads(saved);
}

// Reading HS.data from memory: the record, its checks and the evaluator's
// copy of it.
void BM_ReadHeadCascade(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  for (auto _ : state) {
    RK_InStream in(s.record.data(), s.record.size());
    RK_CascadeClassifier cascade;
    benchmark::DoNotOptimize(cascade.read(in));
  }
}

BENCHMARK(BM_DetectColour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCVDirect)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCVDirect)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHeadCascade)->Unit(benchmark::kMillisecond);

}  // namespace
