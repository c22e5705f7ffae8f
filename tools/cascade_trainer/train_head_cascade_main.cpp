// train_head_cascade: trains the head cascade (boosted multi-block LBP
// stumps or trees, framed for the head) from the research data and writes it
// as a cascade record after every stage.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "tools/cascade_trainer/CascadeTrainer.h"
#include "tools/cascade_trainer/DetectedFaceMasks.h"
#include "tools/cascade_trainer/HeadWindows.h"
#include "tools/cascade_trainer/MbLbpCascade.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/TrainRandom.h"

namespace {

const char kUsage[] =
    "Usage: train_head_cascade --data DIR --out FILE [options]\n"
    "\n"
    "Trains a head cascade of multi-block LBP stumps (or trees, --depth) on head\n"
    "windows cut from the training part of the annotated faces of DIR (faces5/,\n"
    "landmarks68/, pupils/) and on negatives bootstrapped from face-free pictures\n"
    "(DIR/nonfaces, the landmark photographs away from their faces, and --facefree\n"
    "folders). The cascade record is written to FILE after every stage; when FILE\n"
    "already holds a cascade of the same window, training continues from it.\n"
    "\n"
    "  --data DIR           the research data folder (required)\n"
    "  --out FILE           the cascade record to write (required)\n"
    "  --facefree DIR       another folder of face-free pictures (may be repeated)\n"
    "  --mask-detector FILE an OpenCV face cascade whose detections on the landmark\n"
    "                       photographs are masked besides the annotated faces\n"
    "                       (repeatable; \"none\" for none; default OpenCV's LBP\n"
    "                       frontalface, frontalface_improved and profileface from\n"
    "                       opencv-data)\n"
    "  --seed N             seed of every random choice (default 1)\n"
    "  --stages N           stages at most (default 20)\n"
    "  --hit-rate X         share of its positives each stage passes (default 0.995)\n"
    "  --false-alarm X      share of its negatives each stage may pass (default 0.5)\n"
    "  --target X           stop when the cascade passes no more than this share of\n"
    "                       random face-free windows (default 1e-6)\n"
    "  --max-trees N        trees per stage at most (default 100)\n"
    "  --depth N            levels of each tree: 1 stumps (the default), 2 a root\n"
    "                       split and a split on each of its sides (four leaves);\n"
    "                       at most 4\n"
    "  --window N           base window side in pixels (default 24)\n"
    "  --positives N        positive windows at most (default 20000)\n"
    "  --negatives N        negatives mined per stage (default 10000)\n"
    "  --per-face N         windows cut from each face (default 4)\n"
    "  --max-shift X        a face window moved by up to X of its side either way\n"
    "                       (default 0.05)\n"
    "  --max-scale X        a face window scaled by up to X either way (default 0.1)\n"
    "  --per-picture N      negatives from one picture at most per round (default 40)\n"
    "  --max-side N         face-free pictures shrunk to this longer side (default 640)\n"
    "  --threads N          threads (default 2); the cascade does not depend on it\n"
    "  --help               this text\n"
    "\n"
    "Progress bars go to the standard error stream, one line per stage to the\n"
    "standard output.\n";

const char kLbpFolder[] = "/usr/share/opencv4/lbpcascades/";
// Trees of up to 15 nodes.
constexpr int kMaxDepth = 4;

struct Options {
  std::string data, out;
  std::vector<std::string> facefree;
  std::vector<std::string> mask_detectors;
  bool mask_detectors_given = false;
  CascadeSettings cascade;
  HeadVariation variation;
  int window = 24, threads = 2, max_side = 640;
  std::size_t positives = 20000;
};

bool ReadNumber(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

// 0: run; 1: error (printed); 2: help printed.
int Parse(int argc, char** argv, Options& o) {
  using Setter = std::function<bool(double)>;
  const auto whole = [](auto& field) {
    return Setter([&field](double v) {
      if (v < 1 || v != static_cast<double>(static_cast<long long>(v))) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(v);
      return true;
    });
  };
  const auto share = [](double& field) {
    return Setter([&field](double v) {
      field = v;
      return v > 0 && v <= 1;
    });
  };
  const auto below_one = [](double& field) {
    return Setter([&field](double v) {
      field = v;
      return v >= 0 && v < 1;
    });
  };
  const std::map<std::string, Setter> numbers = {
      {"--seed", whole(o.cascade.seed)},           {"--stages", whole(o.cascade.stages)},
      {"--hit-rate", share(o.cascade.stage.hit_rate)}, {"--false-alarm", share(o.cascade.stage.false_alarm)},
      {"--target", share(o.cascade.target_false_alarm)}, {"--max-trees", whole(o.cascade.stage.max_trees)},
      {"--window", whole(o.window)},               {"--positives", whole(o.positives)},
      {"--negatives", whole(o.cascade.negatives)}, {"--per-face", whole(o.variation.per_face)},
      {"--max-shift", below_one(o.variation.max_shift)}, {"--max-scale", below_one(o.variation.max_scale)},
      {"--per-picture", whole(o.cascade.mining.per_picture)}, {"--max-side", whole(o.max_side)},
      {"--threads", whole(o.threads)},             {"--depth", whole(o.cascade.stage.depth)}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "train_head_cascade: %s needs a value (--help for the options)\n", arg.c_str());
      return 1;
    }
    const char* value = argv[++i];
    double number = 0;
    if (arg == "--data") {
      o.data = value;
    } else if (arg == "--out") {
      o.out = value;
    } else if (arg == "--facefree") {
      o.facefree.push_back(value);
    } else if (arg == "--mask-detector") {
      o.mask_detectors_given = true;
      if (std::string(value) != "none") o.mask_detectors.push_back(value);
    } else if (numbers.count(arg)) {
      if (!ReadNumber(value, number) || !numbers.at(arg)(number)) {
        std::fprintf(stderr, "train_head_cascade: bad value \"%s\" for %s\n", value, arg.c_str());
        return 1;
      }
    } else {
      std::fprintf(stderr, "train_head_cascade: unknown option %s (--help for the options)\n", arg.c_str());
      return 1;
    }
  }
  if (o.data.empty() || o.out.empty()) {
    std::fprintf(stderr, "train_head_cascade: --data and --out are required (--help for the options)\n");
    return 1;
  }
  if (!o.mask_detectors_given) {
    o.mask_detectors = {std::string(kLbpFolder) + "lbpcascade_frontalface.xml",
                        std::string(kLbpFolder) + "lbpcascade_frontalface_improved.xml",
                        std::string(kLbpFolder) + "lbpcascade_profileface.xml"};
  }
  if (o.cascade.stage.depth > kMaxDepth) {
    std::fprintf(stderr, "train_head_cascade: the depth must be at most %d\n", kMaxDepth);
    return 1;
  }
  if (o.window < 9) {
    std::fprintf(stderr, "train_head_cascade: the window must be at least 9 pixels\n");
    return 1;
  }
  return 0;
}

// A seeded uniform sample of at most `limit` windows, in their order.
WindowStore SampleWindows(const WindowStore& all, std::size_t limit, std::uint64_t seed) {
  if (all.count() <= limit) return all;
  std::vector<std::size_t> order(all.count());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  TrainRandom random(TrainRandom::derive(seed, 0x504f));
  for (std::size_t i = 0; i < limit; ++i) std::swap(order[i], order[i + random.below(static_cast<std::uint32_t>(order.size() - i))]);
  std::vector<char> keep(all.count(), 0);
  for (std::size_t i = 0; i < limit; ++i) keep[order[i]] = 1;
  WindowStore sample = all;
  sample.keep(keep);
  return sample;
}

std::vector<const AnnotatedFace*> TrainingFaces(const std::vector<AnnotatedFace>& faces) {
  std::vector<const AnnotatedFace*> chosen;
  for (const AnnotatedFace& f : faces) {
    if (f.part == SplitPart::kTraining) chosen.push_back(&f);
  }
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = Parse(argc, argv, o);
  if (parsed != 0) return parsed == 2 ? 0 : 1;
  o.cascade.out = o.out;
  cv::setNumThreads(1);  // every worker runs its own detector
  WorkerPool pool(o.threads);

  std::vector<AnnotatedFace> faces;
  std::string error;
  if (!LoadAnnotatedFaces(o.data, faces, error)) {
    std::fprintf(stderr, "train_head_cascade: %s\n", error.c_str());
    return 1;
  }
  WindowStore all(o.window, o.window);
  const std::vector<const AnnotatedFace*> training = TrainingFaces(faces);
  const HeadWindowCounts made = AddHeadWindows(o.data, training, o.variation, o.cascade.seed, all, pool);
  std::printf("head windows: %zu faces of the training part, %zu used, %zu unreadable, %zu with the head box off "
              "the picture; %zu windows\n",
              training.size(), made.faces, made.unread, made.off_picture, made.windows);
  const WindowStore positives = SampleWindows(all, o.positives, o.cascade.seed);

  std::vector<FacefreeScene> scenes = ListFacefreeScenes(o.data, o.facefree, faces, SplitPart::kTraining);
  ReadFacefreeScenes(scenes, o.max_side, pool);
  FaceMaskSettings mask_settings;
  mask_settings.cascades = o.mask_detectors;
  DetectedMaskCounts masked;
  if (!AddDetectedFaceMasks(scenes, mask_settings, masked, pool, error)) {
    std::fprintf(stderr, "train_head_cascade: %s\n", error.c_str());
    return 1;
  }
  std::printf("faces found on %zu photographs: %zu of annotated faces, %zu others masked (on %zu photographs)\n",
              masked.photographs, masked.annotated, masked.detections, masked.photographs_with_others);
  std::printf("face-free pictures: %zu; positives: %zu\n", scenes.size(), positives.count());
  if (scenes.empty() || positives.count() == 0) {
    std::fprintf(stderr, "train_head_cascade: no face-free pictures or no head windows under %s\n", o.data.c_str());
    return 1;
  }

  RK_Cascade cascade = EmptyCascade(o.window, o.window);
  if (ReadCascadeFile(o.out, o.window, o.window, cascade)) {
    std::printf("resuming after stage %zu of %s\n", cascade.stages.size(), o.out.c_str());
  }
  std::fflush(stdout);
  std::vector<StageReport> reports;
  if (!TrainCascade(positives, scenes, o.cascade, cascade, reports, pool, error)) {
    std::fprintf(stderr, "train_head_cascade: %s\n", error.c_str());
    return 1;
  }
  std::printf("cascade: %zu stages, %zu trees, %zu nodes, %zu features; written to %s\n", cascade.stages.size(),
              cascade.node_counts.size(), cascade.nodes.size(), cascade.features.size(), o.out.c_str());
  return 0;
}
