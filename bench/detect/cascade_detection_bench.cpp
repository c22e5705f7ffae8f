// Head search on a 640x480 photograph with the engine's default parameters:
// the library's detect_colour on 1 and 2 threads against the same steps made
// with OpenCV (grey conversion, flip, equalisation of the window,
// detectMultiScale), the cascade step alone (the equalised 638 x 479 window,
// step 1.15, neighbours 3, sizes 96 to 474) with OpenCV on one thread and the
// library's evaluator on 1 and 2, and the cost of loading the head cascade
// record. Times are wall-clock: compare them within one run.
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
#include "detect/RK_WorkerPool.h"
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
  cv::Mat window;                // the equalised search window, as the cascade step sees it
  bool ok = false, other_ok = false;

  Scene() {
    const cv::Mat bgr = cv::imread(std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg");
    record = read_bytes(std::string(OSPREL_BINARY_DIR) + "/models/HS.data");
    RK_InStream in(record.data(), record.size());
    if (bgr.empty() || !cascade.read(in)) return;
    cv::FileStorage text(cascade.cascade().opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!opencv.read(text.getFirstTopLevelNode())) return;
    picture = rk_engine_image(bgr);
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    window = grey(cv::Rect(1, 0, 638, 479)).clone();
    cv::equalizeHist(window, window);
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

// The engine's head search: defaults of the detection parameters; the first
// argument 0 times the model pack's head cascade, 1 OSPREL_HEAD_CASCADE's;
// the second is the number of threads.
void BM_DetectColour(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  const bool other = state.range(0) == 1;
  if (other && !s.other_ok) return state.SkipWithError("OSPREL_HEAD_CASCADE not set or not a readable HS.data");
  RK_CascadeClassifier& cascade = other ? s.other : s.cascade;
  RK_WorkerPool::set_default_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    RK_NBox box;
    benchmark::DoNotOptimize(
        detect_colour(s.picture, cascade, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.2f, 0.99f));
  }
  RK_WorkerPool::set_default_threads(0);
}

// The cascade step alone: OpenCV's detectMultiScale on one thread.
void BM_OpenCVCascadeStep(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  const int saved = cv::getNumThreads();
  cv::setNumThreads(1);
  std::vector<cv::Rect> found;
  for (auto _ : state) {
    s.opencv.detectMultiScale(s.window, found, 1.15, 3, 7, cv::Size(96, 96), cv::Size(474, 474));
    benchmark::DoNotOptimize(found.data());
  }
  cv::setNumThreads(saved);
}

// The cascade step alone: the library's evaluator on `threads` threads.
void BM_OurCascadeStep(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) return state.SkipWithError("photo or built HS.data missing");
  const int threads = static_cast<int>(state.range(0));
  std::vector<rk_rect> found;
  for (auto _ : state) {
    s.cascade.detect(s.window.data, static_cast<std::ptrdiff_t>(s.window.step), s.window.rows, s.window.cols, 1.15, 3,
                     rk_size{96, 96}, rk_size{474, 474}, found, threads);
    benchmark::DoNotOptimize(found.data());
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

BENCHMARK(BM_DetectColour)->Args({0, 1})->Args({0, 2})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVDirect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVCascadeStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurCascadeStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHeadCascade)->Unit(benchmark::kMillisecond);

}  // namespace
