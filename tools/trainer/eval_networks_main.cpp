// eval_networks: measures the face finder's networks on the held-back
// validation part of the research data and prints the figures the trained
// networks must reach.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tools/trainer/EyeLocator.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/SpreadEvenly.h"
#include "tools/trainer/TrainedFinder.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/Validation.h"

namespace {

const char kUsage[] =
    "Usage: eval_networks --data DIR --models DIR [--library FILE | --weights DIR] [options]\n"
    "\n"
    "Measures the face finder's networks on the held-back validation part of the\n"
    "research data folder DIR:\n"
    "  eyes       held-back faces placed in 640 x 480 pictures, searched as the library\n"
    "             does without fine detail (head cascade of MODELS/HS.data, then\n"
    "             LocateEyes); found share and worse-eye error in eye distances\n"
    "  head check canonical 80 x 80 face crops and face-free crops through CheckHead\n"
    "  false faces FindFaces on held-back face-free pictures\n"
    "\n"
    "  --data DIR       the research data folder (required)\n"
    "  --models DIR     the folder holding HS.data (required)\n"
    "  --library FILE   measure the eyes through this built OsprelKTR library's\n"
    "                   exports (PV_Initialize(MODELS, 0), PV_ProcessImage); the\n"
    "                   other figures use the networks compiled into this tool\n"
    "  --weights DIR    use the networks of DIR/<key>.weights (train_networks --weights)\n"
    "                   for every figure instead of the compiled-in ones\n"
    "  --facefree DIR   more face-free pictures (held-back part used; repeatable)\n"
    "  --calibration    measure on the calibration part instead (faces and pictures\n"
    "                   kept out of training, used only for the verifiers' operating\n"
    "                   point): for choosing training settings without looking at\n"
    "                   the validation part\n"
    "  --seed N         seed of the placements and crops (default 1)\n"
    "  --limit N        at most N faces (spread evenly), for quick looks\n"
    "  --dump FILE      write one CSV row per measured face: its picture, whether a\n"
    "                   head and eyes were found, and each eye's found - true offset\n"
    "                   in eye distances (x right, y down)\n"
    "  --misses DIR     write DIR/<n>-<source>.png for every frontal face whose worse eye is\n"
    "                   more than 0.10 eye distances off: the head box (blue), the\n"
    "                   true eyes (green) and the found ones (red), enlarged\n"
    "  --help           this text\n";

struct Options {
  std::string data, models, library, weights, dump, misses;
  std::vector<std::string> facefree;
  // Applied to faces and face-free pictures alike, so both come from the same part.
  SplitPart part = SplitPart::kValidation;
  std::uint64_t seed = 1;
  std::size_t limit = 0;
};

// Returns 0 to go on, 2 after the help text and 1 on a bad command line; main turns 2 into a
// successful exit.
int parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Tested together with each name that needs a value, so argv[++i] stays within the array. Such
    // an option standing last falls through to the unknown-argument message.
    const bool value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 2;
    } else if (value && arg == "--data") {
      o.data = argv[++i];
    } else if (value && arg == "--models") {
      o.models = argv[++i];
    } else if (value && arg == "--library") {
      o.library = argv[++i];
    } else if (value && arg == "--weights") {
      o.weights = argv[++i];
    } else if (arg == "--calibration") {
      o.part = SplitPart::kCalibration;
    } else if (value && arg == "--misses") {
      o.misses = argv[++i];
    } else if (value && arg == "--dump") {
      o.dump = argv[++i];
    } else if (value && arg == "--facefree") {
      o.facefree.push_back(argv[++i]);
    } else if (value && (arg == "--seed" || arg == "--limit")) {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(argv[++i], &end, 10);
      // After ++i above, argv[i] is the value itself. It is refused when no digit was read, when
      // text follows the digits, or when it starts with a minus sign, which strtoull would wrap to
      // a huge number.
      if (end == argv[i] || *end != '\0' || argv[i][0] == '-') {
        std::fprintf(stderr, "eval_networks: %s takes a whole number\n", arg.c_str());
        return 1;
      }
      if (arg == "--seed") {
        o.seed = n;
      } else {
        o.limit = static_cast<std::size_t>(n);
      }
    } else {
      std::fprintf(stderr, "eval_networks: unknown argument \"%s\"\n\n%s", arg.c_str(), kUsage);
      return 1;
    }
  }
  if (o.data.empty() || o.models.empty()) {
    std::fprintf(stderr, "eval_networks: --data and --models are required\n\n%s", kUsage);
    return 1;
  }
  return 0;
}

void print_eyes(const char* label, const EyeFigures& f) {
  // The flag selects the eye: true for the right one, false for the left.
  const cv::Point2d r = f.median_offset(true), l = f.median_offset(false);
  std::printf("  %-20s %4zu faces  head %6.2f%%  eyes %6.2f%%  worse eye <= 0.10: %6.2f%%  <= 0.25: %6.2f%%  "
              "median %.3f  p90 %.3f  median offset right (%+.3f, %+.3f) left (%+.3f, %+.3f)\n",
              label, f.faces, 100 * f.share(f.heads), 100 * f.share(f.found), 100 * f.share(f.within_010),
              100 * f.share(f.within_025), Quantile(f.errors, 0.5), Quantile(f.errors, 0.9), r.x, r.y, l.x, l.y);
}

// One CSV row of --dump for a face (offsets empty when no eyes were found).
void dump_row(std::FILE* out, const EyeScene& scene, bool found, const LocatedEyes& located) {
  std::fprintf(out, "%s,%d,%d,%d", scene.face->path.c_str(), scene.face->frontal() ? 1 : 0, located.head ? 1 : 0,
               found ? 1 : 0);
  if (found) {
    const double d = scene.eye_distance();
    // Offsets are divided by the true eye distance so that faces of different sizes compare: 3 px
    // at 60 px apart is 0.0500.
    const cv::Point2d r = (located.right_eye - scene.right_eye) / d, l = (located.left_eye - scene.left_eye) / d;
    std::fprintf(out, ",%.4f,%.4f,%.4f,%.4f,%.1f\n", r.x, r.y, l.x, l.y, d);
  } else {
    // Four empty fields stand for the offsets, so the eye distance still lands in the ninth column
    // of the header main writes.
    std::fprintf(out, ",,,,,%.1f\n", scene.eye_distance());
  }
}

// The picture around the true eyes, enlarged, with the head box, the true
// eyes and the found ones marked.
cv::Mat miss_picture(const EyeScene& scene, const LocatedEyes& located) {
  const double d = scene.eye_distance();
  const cv::Point2d mid = (scene.right_eye + scene.left_eye) / 2;
  // The cut is 3 eye distances wide and 2.8 high, with the eyes nearer its top: at 60 px apart it
  // is 180 x 168 and starts 90 px left of the midpoint and 72 px above it.
  cv::Rect area(cv::Point(static_cast<int>(mid.x - 1.5 * d), static_cast<int>(mid.y - 1.2 * d)),
                cv::Size(static_cast<int>(3 * d), static_cast<int>(2.8 * d)));
  // A face near the border would reach outside the picture, and taking such a region fails in
  // OpenCV, so the cut is clipped before it is used.
  area &= cv::Rect(0, 0, scene.bgr.cols, scene.bgr.rows);
  // Scales the clipped cut to about 400 px across: 180 px gives 2.22, and a cut clipped to 150 px
  // gives 2.67. Nearest-neighbour scaling below keeps the source pixels visible as blocks.
  const double zoom = 400.0 / area.width;
  cv::Mat out;
  cv::resize(scene.bgr(area), out, cv::Size(), zoom, zoom, cv::INTER_NEAREST);
  const auto at = [&](const cv::Point2d& p) {
    // Whole numbers are pixel centres, so the half moves a mark to the middle of its enlarged
    // block: 10 px into the cut at zoom 2 lands on 21, not on the block's edge at 20.
    return cv::Point(static_cast<int>((p.x - area.x + 0.5) * zoom), static_cast<int>((p.y - area.y + 0.5) * zoom));
  };
  cv::rectangle(out, at(located.head_bottom_left), at(located.head_top_right), cv::Scalar(255, 0, 0), 1);
  for (const cv::Point2d& p : {scene.right_eye, scene.left_eye}) {
    cv::drawMarker(out, at(p), cv::Scalar(0, 255, 0), cv::MARKER_CROSS, 12);
  }
  for (const cv::Point2d& p : {located.right_eye, located.left_eye}) {
    cv::drawMarker(out, at(p), cv::Scalar(0, 0, 255), cv::MARKER_TILTED_CROSS, 12);
  }
  return out;
}

// Draws a miss into `dir` as <number>-<source>.png.
void write_miss(const std::string& dir, std::size_t number, const AnnotatedFace& face, const EyeScene& scene,
                const LocatedEyes& located) {
  std::string name = std::to_string(number) + "-" + FaceSourceName(face.source) + ".png";
  // A slash in the source name would otherwise be taken as a folder below dir.
  std::replace(name.begin(), name.end(), '/', '-');
  // A failed write is reported, but the measurement goes on, since the pictures do not enter the
  // figures.
  if (!cv::imwrite(dir + "/" + name, miss_picture(scene, located))) {
    std::fprintf(stderr, "eval_networks: cannot write %s/%s\n", dir.c_str(), name.c_str());
  }
}

std::string verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = parse(argc, argv, o);
  if (parsed != 0) return parsed == 2 ? 0 : 1;

  std::vector<AnnotatedFace> annotations;
  std::string error;
  if (!LoadAnnotatedFaces(o.data, annotations, error)) {
    std::fprintf(stderr, "eval_networks: %s\n", error.c_str());
    return 1;
  }
  // Pointers into annotations, which is not changed after this.
  std::vector<const AnnotatedFace*> held_back;
  for (const AnnotatedFace& f : annotations) {
    if (f.part == o.part) held_back.push_back(&f);
  }
  held_back = SpreadEvenly(held_back, o.limit);

  std::vector<std::string> folders = {o.data + "/nonfaces"};
  folders.insert(folders.end(), o.facefree.begin(), o.facefree.end());
  // One thread in all means the pool starts none of its own and the work runs on this thread.
  WorkerPool pool(1);
  std::vector<cv::Mat> backgrounds, facefree_grey;
  for (const FacefreePicture& p : ReadFacefreePictures(folders, 100000, pool)) {
    if (p.part != o.part) continue;
    // The grey picture is made from the colour one just stored, so the two lists hold the same
    // pictures in the same order: colour for the scenes, grey for the crops and false faces.
    backgrounds.push_back(cv::imread(p.path, cv::IMREAD_COLOR));
    facefree_grey.push_back(GreyOfColour(backgrounds.back()));
  }
  if (backgrounds.empty()) {
    std::fprintf(stderr, "eval_networks: no held-back face-free pictures\n");
    return 1;
  }

  std::unique_ptr<XFaceFinder> finder;
  if (!o.weights.empty()) {
    NetworkWeights weights;
    // MakeFinder gives null without setting the error text, so an empty text below tells weights
    // that do not fit from a folder that could not be read.
    if (!ReadWeightFolder(o.weights, weights, error) || !(finder = MakeFinder(weights))) {
      std::fprintf(stderr, "eval_networks: %s\n", error.empty() ? "the weights do not fit the networks" : error.c_str());
      return 1;
    }
  } else {
    finder = std::make_unique<XFaceFinder>();
  }
  // Declared after the finder, so it is destroyed before the finder it may have been opened on.
  // When both --library and --weights are given, the eyes go through the library and the remaining
  // figures through the finder.
  std::unique_ptr<EyeLocator> locator;
  if (!o.library.empty()) {
    locator = LibraryEyeLocator::Open(o.library, o.models, error);
  } else {
    locator = FinderEyeLocator::Open(*finder, o.models, error);
  }
  if (!locator) {
    std::fprintf(stderr, "eval_networks: %s\n", error.c_str());
    return 1;
  }

  std::FILE* dump = nullptr;
  if (!o.dump.empty()) {
    // Opened before the long measurement, so a path that cannot be written ends the run at once.
    if (!(dump = std::fopen(o.dump.c_str(), "w"))) {
      std::fprintf(stderr, "eval_networks: cannot write %s\n", o.dump.c_str());
      return 1;
    }
    std::fputs("file,frontal,head,eyes,right_dx,right_dy,left_dx,left_dy,eye_distance\n", dump);
  }
  const auto start = std::chrono::steady_clock::now();
  std::map<std::string, EyeFigures> by_source;
  EyeFigures frontal, all;
  Progress progress("eye placement", held_back.size());
  for (const AnnotatedFace* face : held_back) {
    EyeScene scene;
    // Advanced before the scene is made, so skipped faces count too and the display reaches its
    // total.
    progress.advance();
    if (!MakeEyeScene(o.data, *face, backgrounds, o.seed, scene)) continue;
    LocatedEyes located;
    const bool found = locator->locate(scene.bgr, located);
    all.add(scene, found, located);
    if (dump) dump_row(dump, scene, found, located);
    if (face->frontal()) {
      frontal.add(scene, found, located);
      by_source[FaceSourceName(face->source)].add(scene, found, located);
      // Relies on frontal.add just above: the last error belongs to this face only when its eyes
      // were found, so found is tested before back() is read.
      if (!o.misses.empty() && found && frontal.errors.back() > 0.10) {
        // The running count of frontal faces serves as the number, so the file numbers have gaps
        // where faces were placed well.
        write_miss(o.misses, frontal.faces, *face, scene, located);
      }
    }
  }
  progress.finish();
  // Buffered rows may reach the disk only on closing, so a full disk can show up here and not in
  // the earlier writes.
  if (dump && std::fclose(dump) != 0) {
    std::fprintf(stderr, "eval_networks: cannot write %s\n", o.dump.c_str());
    return 1;
  }

  std::vector<const AnnotatedFace*> frontal_faces;
  for (const AnnotatedFace* f : held_back) {
    if (f->frontal()) frontal_faces.push_back(f);
  }
  const CropFigures crops = MeasureCheckHead(*finder, o.data, frontal_faces, facefree_grey, 0.6, 30, o.seed);
  std::map<double, CropFigures> other_sizes;
  // Passing no face-free pictures leaves just the acceptance of faces to measure at these sizes.
  // The printing below looks the results up with the same literals, so the double keys match
  // exactly.
  for (double share : {0.5, 0.7}) other_sizes[share] = MeasureCheckHead(*finder, o.data, frontal_faces, {}, share, 0, o.seed);
  const FalseFaceFigures false_faces = MeasureFalseFaces(*finder, facefree_grey);
  // Covers the eye placement and the finder measurements, not the loading of pictures and
  // networks.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("Eye placement (%s), %s faces in 640 x 480 pictures, eyes 40-100 px apart:\n",
              o.library.empty() ? "head cascade + LocateEyes" : "PV_ProcessImage without fine detail",
              o.part == SplitPart::kCalibration ? "calibration" : "held-back");
  // The map is ordered by source name, so the rows come in the same order on each run.
  for (const auto& [source, figures] : by_source) print_eyes((source + " frontal").c_str(), figures);
  print_eyes("all frontal", frontal);
  print_eyes("all, any pose", all);
  std::printf("  head box of frontal faces: face window / box height p10 %.2f  p50 %.2f  p90 %.2f; "
              "eyes below the box top p10 %.2f  p50 %.2f  p90 %.2f of its height\n",
              Quantile(frontal.face_window_share, 0.1), Quantile(frontal.face_window_share, 0.5),
              Quantile(frontal.face_window_share, 0.9), Quantile(frontal.eye_depth, 0.1),
              Quantile(frontal.eye_depth, 0.5), Quantile(frontal.eye_depth, 0.9));
  // Gives a percentage, and 0 for an empty group, which the goals below then report as not met.
  auto rate = [](std::size_t a, std::size_t b) { return b ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0; };
  std::printf("CheckHead: canonical crops accepted %zu/%zu (%.2f%%; face window 0.5: %.2f%%, 0.7: %.2f%%); "
              "face-free crops rejected %zu/%zu (%.2f%%)\n",
              crops.faces_accepted, crops.faces, rate(crops.faces_accepted, crops.faces),
              rate(other_sizes[0.5].faces_accepted, other_sizes[0.5].faces),
              rate(other_sizes[0.7].faces_accepted, other_sizes[0.7].faces), crops.facefree_rejected, crops.facefree,
              rate(crops.facefree_rejected, crops.facefree));
  std::printf("False faces on %zu face-free pictures: %zu from 46 px up (%.3f per picture), %zu searched as a head box "
              "(%.3f per picture)\n",
              false_faces.pictures, false_faces.faces_from_46,
              static_cast<double>(false_faces.faces_from_46) / false_faces.pictures, false_faces.faces_as_head_box,
              static_cast<double>(false_faces.faces_as_head_box) / false_faces.pictures);
  std::printf("Done when:\n");
  // The verdict uses the unrounded share, so 94.996% prints as 95.00% and still reads NOT met.
  std::printf("  head box and two eyes for >= 95%% of frontal faces: %.2f%% %s\n", 100 * frontal.share(frontal.found),
              verdict(frontal.share(frontal.found) >= 0.95).c_str());
  std::printf("  worse eye within 0.10 for >= 90%%: %.2f%% %s; within 0.25 for >= 98%%: %.2f%% %s\n",
              100 * frontal.share(frontal.within_010), verdict(frontal.share(frontal.within_010) >= 0.90).c_str(),
              100 * frontal.share(frontal.within_025), verdict(frontal.share(frontal.within_025) >= 0.98).c_str());
  // The same counts over narrower groups. With 100 faces, 96 heads, 92 with eyes and 90 within
  // 0.10, the goal above sees 90%, while this line shows 92 / 96 = 95.83% and 90 / 92 = 97.83%.
  std::printf("    (given a head box, eyes for %.2f%%; of the faces whose eyes were returned, the worse eye within "
              "0.10 for %.2f%% and within 0.25 for %.2f%%)\n",
              rate(frontal.found, frontal.heads), rate(frontal.within_010, frontal.found),
              rate(frontal.within_025, frontal.found));
  // rate returns percentages, so the limits are 95 and 99 here, where the shares above are
  // compared with fractions.
  std::printf("  CheckHead accepts >= 95%%: %s; rejects >= 99%% of face-free crops: %s\n",
              verdict(rate(crops.faces_accepted, crops.faces) >= 95).c_str(),
              verdict(rate(crops.facefree_rejected, crops.facefree) >= 99).c_str());
  // Multiplying keeps the test in whole numbers: on 25 pictures 2 false faces pass, as 20 <= 25,
  // and 3 do not.
  std::printf("  at most one false face per 10 face-free pictures: %s\n",
              verdict(false_faces.faces_from_46 * 10 <= false_faces.pictures).c_str());
  std::printf("(measured in %.0f s)\n", seconds);
  return 0;
}
