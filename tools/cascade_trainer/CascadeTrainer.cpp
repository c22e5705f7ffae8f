#include "tools/cascade_trainer/CascadeTrainer.h"

#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "core/RK_InStream.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/cascade_trainer/MbLbpFeature.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/cascade_writers.h"

namespace {

// A stage is not trained on fewer negatives than this share of those wanted.
constexpr double kLeastNegativeShare = 0.1;

// The positives the cascade still passes.
WindowStore PassingWindows(const WindowStore& windows, const RK_Cascade& cascade, WorkerPool& pool) {
  std::vector<char> pass(windows.count(), 0);
  pool.run(windows.count(), [&](std::size_t i) {
    cv::Mat sum;
    cv::integral(windows.window(i), sum, CV_32S);
    pass[i] = EvaluateCascade(cascade, sum, {0, 0}) == 1;
  });
  WindowStore kept = windows;
  kept.keep(pass);
  return kept;
}

bool WriteCascade(const RK_Cascade& cascade, const std::string& path, std::string& error) {
  if (path.empty()) return true;
  RK_OutStream out;
  rk_write(out, cascade);
  if (out.save(path)) return true;
  error = "cannot write " + path;
  return false;
}

void PrintStage(const StageReport& r) {
  std::printf("stage %d: %zu trees, %zu nodes, hit rate %.4f, false-alarm rate %.4f (threshold %.6g) on %zu "
              "positives and %zu negatives; cascade before it passed %.3g of random windows; mining: %zu pictures, "
              "%zu detector searches, %zu raw detections, %zu disagreements\n",
              r.stage, r.trained.trees.size(), r.trained.nodes(), r.trained.hit_rate, r.trained.false_alarm,
              r.trained.threshold, r.positives, r.negatives, r.cascade_false_alarm, r.mining.pictures,
              r.mining.searched, r.mining.detections, r.mining.disagreements);
  std::fflush(stdout);
}

}  // namespace

bool TrainCascade(const WindowStore& positives, const std::vector<FacefreeScene>& scenes,
                  const CascadeSettings& settings, RK_Cascade& cascade, std::vector<StageReport>& reports,
                  WorkerPool& pool, std::string& error) {
  const std::vector<rk_cascade_rect> features = AllMbLbpFeatures(positives.width(), positives.height());
  for (int s = static_cast<int>(cascade.stages.size()); s < settings.stages; ++s) {
    StageReport report;
    report.stage = s;
    WindowStore samples = PassingWindows(positives, cascade, pool);
    report.positives = samples.count();
    WindowStore negatives(positives.width(), positives.height());
    report.mining = MineNegatives(scenes, cascade, settings.mining, settings.negatives,
                                  TrainRandom::derive(settings.seed, 0x4e45, static_cast<std::uint64_t>(s)),
                                  negatives, pool);
    report.negatives = negatives.count();
    report.cascade_false_alarm = report.mining.drawn ? static_cast<double>(report.mining.drawn_passed) /
                                                           static_cast<double>(report.mining.drawn)
                                                     : 1.0;
    if (!cascade.stages.empty() && report.cascade_false_alarm <= settings.target_false_alarm) break;
    if (report.positives == 0 ||
        static_cast<double>(report.negatives) < kLeastNegativeShare * static_cast<double>(settings.negatives)) {
      std::printf("stage %d: stopped, %zu positives and %zu negatives left\n", s, report.positives, report.negatives);
      break;
    }
    samples.append(negatives);
    const FeatureTable table(features, samples, pool);
    report.trained = TrainStage(table, report.positives, settings.stage, pool);
    AppendStage(cascade, report.trained, features);
    PrintStage(report);
    reports.push_back(report);
    if (!WriteCascade(cascade, settings.out, error)) return false;
  }
  return true;
}

bool ReadCascadeFile(const std::string& path, int width, int height, RK_Cascade& cascade) {
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  RK_Cascade read;
  if (!in || !read.read(*in) || !read.well_formed()) return false;
  if (read.window_width != width || read.window_height != height) return false;
  cascade = read;
  return true;
}
