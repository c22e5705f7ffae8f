// Our whole host path against a peer library on the 640x480 photograph:
// PV_ProcessImage without fine detail (head search and eye placement, on the
// library's default threads) next to dlib's HOG frontal face detector (its
// default: no upsampling) plus its 68-point shape predictor on the first
// face. Both start from the decoded colour picture; dlib's copy of it is made
// once, outside the timing, as the caller's buffer is for ours.
//
// Each side is timed on its own, and BM_PeerRatio alternates the two in every
// iteration so that load from other work on the machine falls on both alike.
// Its counters: osprel_ms and dlib_ms (wall time per picture), ratio (ours
// over dlib's, wall) and cpu_ratio (the same with the process's CPU time, all
// threads summed, which does not credit our worker threads).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <exception>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "OsprelKTR.h"
#include "bench/support/host_photo.h"

namespace {

struct Peer {
  cv::Mat bgr;
  dlib::array2d<dlib::rgb_pixel> rgb;
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;
  bool ready = false;

  Peer() : bgr(cv::imread(BenchPhotoPath(), cv::IMREAD_COLOR)) {
    if (bgr.empty()) return;
    rgb.set_size(bgr.rows, bgr.cols);
    for (int r = 0; r < bgr.rows; ++r) {
      const unsigned char* p = bgr.ptr<unsigned char>(r);
      for (int c = 0; c < bgr.cols; ++c, p += 3) rgb[r][c] = dlib::rgb_pixel(p[2], p[1], p[0]);
    }
    try {
      dlib::deserialize(OSPREL_DLIB_68_MODEL) >> predictor;
      ready = predictor.num_parts() == 68;
    } catch (const std::exception&) {
      ready = false;
    }
  }
};

Peer& SharedPeer() {
  static Peer peer;
  return peer;
}

// One picture through our exports; its result (1: a head with its eyes).
int RunOsprel(const Peer& peer) { return PV_ProcessImage(peer.bgr.rows, peer.bgr.cols, peer.bgr.data, 0, 0); }

// One picture through dlib; the number of faces found (the predictor runs on
// the first one).
int RunDlib(Peer& peer) {
  const std::vector<dlib::rectangle> faces = peer.detector(peer.rgb);
  if (!faces.empty()) {
    const dlib::full_object_detection shape = peer.predictor(peer.rgb, faces.front());
    benchmark::DoNotOptimize(shape.part(67));
  }
  return static_cast<int>(faces.size());
}

// Both sides ready, and each finds the astronaut's face, so that neither
// side's time is that of an early give-up.
bool Ready(benchmark::State& state) {
  Peer& peer = SharedPeer();
  if (!peer.ready || !BenchLibraryReady()) {
    state.SkipWithError("photo, model pack or dlib's 68-point model missing");
    return false;
  }
  if (RunOsprel(peer) != 1 || RunDlib(peer) < 1) {
    state.SkipWithError("a side found no face on the photograph");
    return false;
  }
  return true;
}

void BM_OsprelNoFineDetail(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(RunOsprel(SharedPeer()));
}
BENCHMARK(BM_OsprelNoFineDetail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DlibHogPlus68(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(RunDlib(SharedPeer()));
}
BENCHMARK(BM_DlibHogPlus68)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

struct SideTime {
  double wall_s = 0;
  double cpu_s = 0;
};

template <typename Run>
void Time(SideTime& total, Run run) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  benchmark::DoNotOptimize(run());
  total.cpu_s += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
  total.wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
}

void BM_PeerRatio(benchmark::State& state) {
  if (!Ready(state)) return;
  Peer& peer = SharedPeer();
  SideTime ours, theirs;
  for (auto _ : state) {
    Time(ours, [&] { return RunOsprel(peer); });
    Time(theirs, [&] { return RunDlib(peer); });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["osprel_ms"] = 1e3 * ours.wall_s / n;
  state.counters["dlib_ms"] = 1e3 * theirs.wall_s / n;
  state.counters["ratio"] = ours.wall_s / theirs.wall_s;
  state.counters["cpu_ratio"] = ours.cpu_s / theirs.cpu_s;
}
BENCHMARK(BM_PeerRatio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);

}  // namespace
