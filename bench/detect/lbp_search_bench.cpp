// The head search's cascade step on a 640x480 photograph with the engine's
// default parameters (window 638 x 479 equalised, step 1.15, neighbours 3,
// sizes 96 to 474): OpenCV's detectMultiScale on one thread against the
// library's own evaluator on 1 and 2 threads, in one run (wall-clock time).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"
#include "detect/RK_LbpCascadeEvaluator.h"

namespace {

struct Window {
  RK_Cascade record;
  cv::CascadeClassifier opencv;
  RK_LbpCascadeEvaluator ours;
  cv::Mat grey;  // the equalised search window
  bool ok = false;

  Window() {
    const cv::Mat bgr = cv::imread(std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg");
    const std::string path = std::string(OSPREL_BINARY_DIR) + "/models/HS.data";
    std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
    if (bgr.empty() || !in || !record.read(*in) || !ours.load(record)) return;
    cv::FileStorage text(record.opencv_text(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!opencv.read(text.getFirstTopLevelNode())) return;
    cv::Mat full;
    cv::cvtColor(bgr, full, cv::COLOR_BGR2GRAY);
    grey = full(cv::Rect(1, 0, 638, 479)).clone();
    cv::equalizeHist(grey, grey);
    ok = true;
  }
};

Window& window() {
  static Window w;
  return w;
}

void BM_OpenCVOneThread(benchmark::State& state) {
  Window& w = window();
  if (!w.ok) return state.SkipWithError("photo or built HS.data missing");
  const int saved = cv::getNumThreads();
  cv::setNumThreads(1);
  std::vector<cv::Rect> found;
  for (auto _ : state) {
    w.opencv.detectMultiScale(w.grey, found, 1.15, 3, 7, cv::Size(96, 96), cv::Size(474, 474));
    benchmark::DoNotOptimize(found.data());
  }
  cv::setNumThreads(saved);
}

void BM_OurEvaluator(benchmark::State& state) {
  Window& w = window();
  if (!w.ok) return state.SkipWithError("photo or built HS.data missing");
  const int threads = static_cast<int>(state.range(0));
  std::vector<rk_rect> found;
  for (auto _ : state) {
    w.ours.detect(w.grey.data, static_cast<std::ptrdiff_t>(w.grey.step), w.grey.rows, w.grey.cols, 1.15, 3,
                  rk_size{96, 96}, rk_size{474, 474}, found, threads);
    benchmark::DoNotOptimize(found.data());
  }
}

BENCHMARK(BM_OpenCVOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OurEvaluator)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
