// eval_heads: measures head cascades through the built library's exports on
// the held-back part of the research data, model folders side by side.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/RK_InStream.h"
#include "detect/cascade_detection.h"
#include "tools/trainer/EyeLocator.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/HeadEvaluation.h"
#include "tools/trainer/LibraryCopy.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/SpreadEvenly.h"
#include "tools/trainer/TrainingPictures.h"
#include "tools/trainer/Validation.h"
#include "tools/writers/photo_sources.h"

namespace {

// Reads the command line, opens each model folder with its own copy of the library, and gathers
// figures in two passes: face-free photographs for false heads, then faces placed in scenes at set
// eye distances. Both passes add to the HeadFigures held in each Model, and the print functions
// read them afterwards. The order matters, because the default-parameter counts have to be taken
// before set_minprop changes the library's settings. The decoded face-free photographs serve
// twice, as the false-head test and as scene backgrounds. The models are shown the same scenes,
// which is what makes their columns comparable.
const char kUsage[] =
    "Usage: eval_heads --data DIR --library FILE --models DIR [--models DIR ...] [options]\n"
    "\n"
    "Measures the head search of each model folder's HS.data through the built\n"
    "OsprelKTR library's exports (PV_Initialize(MODELS, 0), PV_ProcessImage: head\n"
    "cascade, then LocateEyes), on the held-back validation part of the research\n"
    "data folder DIR, and prints the folders side by side:\n"
    "  faces       every held-back face placed in a 640 x 480 picture over a held-back\n"
    "              face-free one, its eyes 20, 25, 30, 50 and 100 px apart: the share with\n"
    "              a head box and two eyes, with a head box at all, the face window\n"
    "              (eye distance / 0.46) over the height of the boxes handed out with\n"
    "              eyes (the eye finder searches 0.6 to 0.99), and the median and\n"
    "              90th percentile of the worse eye's error in eye distances, for\n"
    "              the near-frontal faces and for all; for near-frontal faces whose\n"
    "              head came back without eyes, where the engine's box lay\n"
    "              (framing the face, on a part of it, around it, or off it)\n"
    "  false heads held-back face-free photographs at their own size and at 640 x 480,\n"
    "              under the default detection parameters: photographs with a head\n"
    "              box (the exports report one at most), and of those, with eyes\n"
    "\n"
    "  --data DIR       the research data folder (required)\n"
    "  --library FILE   the built OsprelKTR shared library (required); each model\n"
    "                   folder gets a copy of its own\n"
    "  --models DIR     a folder holding HS.data, labelled by its name (required,\n"
    "                   repeatable)\n"
    "  --minprop P      search the face pictures from heads of P of the picture\n"
    "                   height (PV_SetDetectionParams; default the library's 0.2, under\n"
    "                   which a 640 x 480 picture is searched from 96 px heads);\n"
    "                   false heads are then also counted at 640 x 480 under it\n"
    "  --calibration    measure on the calibration part instead of the validation part\n"
    "  --seed N         seed of the placements (default 1)\n"
    "  --limit N        at most N faces and N face-free photographs (spread evenly)\n"
    "  --csv            print comma-separated rows instead of the table\n"
    "  --per-face FILE  also write one comma-separated row per model, face and eye\n"
    "                   distance: the face's source, whether its picture holds its\n"
    "                   head, roll and nose offset, what the search gave, and where\n"
    "                   a box without eyes lay\n"
    "  --help           this text\n";

// These distances become the keys of the per-distance maps in HeadFigures. A change here also
// touches print_done_when, which pools 20 and 25 apart from 30 and up, the closing note of
// print_table, the progress title that says 5, and kUsage. With the face window taken as eye
// distance / 0.46, they stand for windows of about 43, 54, 65, 109 and 217 px.
constexpr int kEyeDistances[] = {20, 25, 30, 50, 100};
constexpr int kSceneWidth = 640, kSceneHeight = 480;
// Start and span add up to 1. The first face-free pass runs on whatever the library starts with,
// without setting these values, so kDefaultMinProp has to equal the library's own default for the
// comparisons with --minprop in main and print_table to hold.
constexpr float kDefaultMinProp = 0.2f, kDefaultMaxProp = 0.99f, kDefaultStart = 0.001f, kDefaultSpan = 0.999f;

// Filled by parse; main reads it through a const reference from then on.
struct Options {
  std::string data, library;
  std::vector<std::string> models;
  bool calibration = false;  // measure on the calibration part instead of the validation part
  std::uint64_t seed = 1;
  // Handed to SpreadEvenly once for the faces and once for the face-free photographs, so --limit
  // 100 asks for up to 100 of both.
  std::size_t limit = 0;
  // Has to reach two searches alike: the library's, through set_minprop, and the direct one in
  // missed_box. At 0.1 a scene 480 px high is searched from 48 px heads instead of 96.
  float minprop = kDefaultMinProp;
  bool csv = false;
  std::string per_face;  // the per-face rows' file, when asked for
};

// Accepts the text only if strtoull consumed it to the end: "" leaves end at text, and "12x"
// leaves an x. The minus sign is tested separately because strtoull takes "-1" and wraps it to a
// huge number. `n` is written even when the result is false, so a caller has to give up on false.
template <typename Number>
bool whole_number(const char* text, Number& n) {
  char* end = nullptr;
  n = static_cast<Number>(std::strtoull(text, &end, 10));
  return end != text && *end == '\0' && text[0] != '-';
}

// Both bounds are excluded. "nan", which strtof accepts, is refused too, since its comparison with
// 0 is false. As in whole_number, the target is overwritten before the check.
bool proportion(const char* text, float& p) {
  char* end = nullptr;
  p = std::strtof(text, &end);
  return end != text && *end == '\0' && p > 0 && p < 1;
}

// Returns the failure code so that a caller can report and leave in one statement; the option's
// name comes first, as in "eval_heads: --seed takes a whole number".
int refuse(const char* problem, const std::string& arg) {
  std::fprintf(stderr, "eval_heads: %s %s\n", arg.c_str(), problem);
  return 1;
}

// Also the answer to a known option that stands last without its value, because parse cannot hand
// it to parse_valued.
int unknown(const std::string& arg) {
  std::fprintf(stderr, "eval_heads: unknown argument \"%s\"\n\n%s", arg.c_str(), kUsage);
  return 1;
}

// An option followed by its value; 0 when taken.
int parse_valued(const std::string& arg, const char* value, Options& o) {
  if (arg == "--data") {
    o.data = value;
  } else if (arg == "--library") {
    o.library = value;
  } else if (arg == "--models") {
    // Repeats add up here, and the order given becomes the column order of the table; for the
    // other valued options the last one wins.
    o.models.push_back(value);
  } else if (arg == "--per-face") {
    o.per_face = value;
  } else if (arg == "--minprop") {
    if (!proportion(value, o.minprop)) return refuse("takes a proportion between 0 and 1", arg);
  } else if (arg == "--seed" || arg == "--limit") {
    // The two targets may differ in type, so the choice is made between two calls of the template
    // and not between two references.
    const bool ok = arg == "--seed" ? whole_number(value, o.seed) : whole_number(value, o.limit);
    if (!ok) return refuse("takes a whole number", arg);
  } else {
    return unknown(arg);
  }
  return 0;
}

// 0 to go on, 2 after --help, 1 on a bad command line.
int parse(int argc, char** argv, Options& o) {
  // Flags without a value are tested before the check for a following argument; otherwise a
  // closing --csv would be refused as lacking one.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 2;
    }
    if (arg == "--calibration") {
      o.calibration = true;
    } else if (arg == "--csv") {
      o.csv = true;
    } else if (i + 1 >= argc) {
      // From here on the argument needs a value. The next argument is taken as that value whatever
      // it looks like, so "--data --csv" names a folder "--csv" and does not switch on the CSV
      // output.
      return unknown(arg);
    } else if (const int refused = parse_valued(arg, argv[++i], o)) {
      return refused;
    }
  }
  // Checked after the loop, so the options may come in any order.
  if (o.data.empty() || o.library.empty() || o.models.empty()) {
    std::fprintf(stderr, "eval_heads: --data, --library and --models are required\n\n%s", kUsage);
    return 1;
  }
  return 0;
}

// Faces and face-free photographs are both filtered by this, which keeps scenes and backgrounds
// within one part of the data.
SplitPart part_of(const Options& o) { return o.calibration ? SplitPart::kCalibration : SplitPart::kValidation; }

// One model folder under measurement, with its own copy of the library.
struct Model {
  std::string label;
  // Declared before the locator, which is opened from the copy's path: members are destroyed in
  // reverse order, so the locator goes before the copy does.
  std::unique_ptr<LibraryCopy> copy;
  std::unique_ptr<LibraryEyeLocator> locator;
  RK_CascadeClassifier cascade;  // the same HS.data, searched directly for the boxes the exports keep
  // Running totals over both passes; nothing resets them.
  HeadFigures figures;

  // Changes the smallest head size and restates the other parameters at their defaults. The
  // setting stays for later searches through this locator. False means that the library refused
  // the values.
  bool set_minprop(float minprop) {
    return locator->set_detection_params(minprop, kDefaultMaxProp, kDefaultStart, kDefaultSpan, kDefaultStart,
                                         kDefaultSpan);
  }
};

// Takes the last folder name of the path. A trailing slash leaves the path without a file name, so
// the parent is used: "models/new/" becomes "models/new" and then "new". A path without any name,
// such as "/", is shown as it was given.
std::string folder_label(const std::string& folder) {
  const std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  const std::string name = (path.has_filename() ? path : path.parent_path()).filename().string();
  return name.empty() ? folder : name;
}

bool open_models(const Options& o, std::vector<Model>& models, std::string& error) {
  for (const std::string& folder : o.models) {
    Model model;
    model.label = folder_label(folder);
    // Two folders may end in the same name: after "a/heads" has taken the label "heads", "b/heads"
    // is shown by its full path.
    for (const Model& other : models) {
      if (other.label == model.label) model.label = folder;
    }
    // A shared library opened twice from one path is normally loaded once, with one set of
    // globals. Separate files let several model folders stay open side by side, each with its own
    // models and parameters.
    if (!(model.copy = LibraryCopy::Make(o.library, error))) return false;
    if (!(model.locator = LibraryEyeLocator::Open(model.copy->path(), folder, error))) return false;
    // The same HS.data is read a second time for missed_box, which searches without going through
    // the exports.
    const std::unique_ptr<RK_InStream> in = RK_InStream::open_file((folder + "/HS.data").c_str());
    if (!in || !model.cascade.read(*in)) {
      error = "cannot read " + folder + "/HS.data";
      return false;
    }
    // Moved because the unique_ptr members rule out a copy.
    models.push_back(std::move(model));
  }
  return true;
}

// Filters by part first, then thins out to the limit, then decodes. Files that cannot be decoded
// are dropped last and not replaced, so fewer pictures than the limit may come back. The decoded
// pictures stay in memory together for the whole run.
std::vector<cv::Mat> read_facefree(const Options& o) {
  std::vector<std::string> paths;
  for (const FacefreePicture& p : ListFacefreePictures({o.data + "/nonfaces"})) {
    if (p.part == part_of(o)) paths.push_back(p.path);
  }
  std::vector<cv::Mat> pictures;
  for (const std::string& path : SpreadEvenly(paths, o.limit)) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (!bgr.empty()) pictures.push_back(bgr);
  }
  return pictures;
}

// Stretches to the scene size without keeping the proportions: a 1000 x 1000 photograph is
// squeezed to 640 wide and 480 high. INTER_AREA averages the source pixels when shrinking, which
// avoids aliasing patterns.
cv::Mat scene_sized(const cv::Mat& bgr) {
  cv::Mat scene;
  cv::resize(bgr, scene, cv::Size(kSceneWidth, kSceneHeight), 0, 0, cv::INTER_AREA);
  return scene;
}

// Under the detection parameters set: at their own size and at the scene
// size, or (`minprop_only`) at the scene size into the --minprop figures.
void measure_facefree(const std::vector<cv::Mat>& pictures, std::vector<Model>& models, bool minprop_only) {
  Progress progress("face-free photographs", pictures.size());
  for (const cv::Mat& bgr : pictures) {
    // Scaled once per photograph and shared by the models.
    const cv::Mat scene = scene_sized(bgr);
    for (Model& model : models) {
      if (minprop_only) {
        // Kept in figures of its own, so that counts under --minprop do not mix with the
        // default-parameter counts that print_done_when judges.
        MeasureFacefree(*model.locator, scene, model.figures.scene_size_minprop);
        continue;
      }
      MeasureFacefree(*model.locator, bgr, model.figures.own_size);
      MeasureFacefree(*model.locator, scene, model.figures.scene_size);
    }
    progress.advance();
  }
  progress.finish();
}

// The head search as the engine runs it (the exports hand out no box
// without eyes), the box it keeps classified.
MissedBox missed_box(const Options& o, Model& model, const EyeScene& scene) {
  RK_NBox box;
  // The minprop must be the one set in the library, or this would look for another box than the
  // one the exports kept back. The argument order differs from set_detection_params: here both
  // starts come first, then both spans. If this search finds nothing, the case counts as
  // kElsewhere.
  if (detect_colour(rk_engine_image(scene.bgr), model.cascade, box, kDefaultStart, kDefaultStart, kDefaultSpan,
                    kDefaultSpan, 1.15f, 1, o.minprop, kDefaultMaxProp) < 1)
    return MissedBox::kElsewhere;
  // The box comes as fractions of the picture with y counted from the bottom, while picture rows
  // count from the top. In a 640 x 480 scene a bottom left of (0.25, 0.25) becomes x 160, y 360,
  // and a top right y of 0.75 becomes 120. Rect2d sorts the two corners itself.
  const double rows = scene.bgr.rows, cols = scene.bgr.cols;
  const cv::Point2d a(box.bottom_left.x * cols, (1 - box.bottom_left.y) * rows);
  const cv::Point2d b(box.top_right.x * cols, (1 - box.top_right.y) * rows);
  return ClassifyMissedBox(cv::Rect2d(a, b), scene);
}

// One per-face row; "" for the box column unless a head box came back
// without eyes.
void write_face_row(std::FILE* out, const Model& model, const AnnotatedFace& face, bool head_inside,
                    int eye_distance, HeadOutcome outcome, const char* box) {
  std::fprintf(out, "%s,%s,%s,%d,%d,%.2f,%.3f,%d,%s,%s\n", model.label.c_str(), face.path.c_str(),
               FaceSourceName(face.source), face.frontal() ? 1 : 0, head_inside ? 1 : 0, face.roll_degrees(),
               face.nose_offset(), eye_distance, HeadOutcomeName(outcome), box);
}

// Goes face by face, then distance by distance, then model by model. The picture is decoded once
// per face and the scene built once per distance, before the models' turn. Figures go to each
// model's HeadFigures and, if `rows` is not null, one line per measurement goes to the file.
void measure_faces(const Options& o, const std::vector<const AnnotatedFace*>& faces,
                   const std::vector<cv::Mat>& backgrounds, std::vector<Model>& models, std::FILE* rows) {
  Progress progress("faces at 5 eye distances", faces.size());
  // The ten column names have to stay in step with the format string in write_face_row.
  if (rows) std::fprintf(rows, "model,face,source,frontal,head_inside,roll_degrees,nose_offset,eye_distance,outcome,box\n");
  for (const AnnotatedFace* face : faces) {
    const cv::Mat picture = cv::imread(o.data + "/" + face->path, cv::IMREAD_COLOR);
    for (int d : kEyeDistances) {
      EyeScene scene;
      // A face for which no scene can be made at this distance is left out for every model alike,
      // so the face counts may differ between distances but not between models.
      if (!MakeEyeSceneAt(picture, *face, backgrounds, o.seed, d, scene)) continue;
      for (Model& model : models) {
        const HeadOutcome outcome = MeasureFace(*model.locator, scene, d, model.figures);
        const char* box = "";
        // The box is searched again only where it is counted or written.
        if (outcome == HeadOutcome::kHeadWithoutEyes && (rows || face->frontal())) {
          const MissedBox missed = missed_box(o, model, scene);
          box = MissedBoxName(missed);
          // Indexing the map creates a zeroed entry on first use. The enumerator's value is the
          // array index, so the order of MissedBox decides what the four numbers printed by
          // print_faces mean.
          if (face->frontal()) ++model.figures.frontal_missed[d][static_cast<std::size_t>(missed)];
        }
        if (rows) write_face_row(rows, model, *face, scene.head_inside, d, outcome, box);
      }
    }
    progress.advance();
  }
  progress.finish();
}

// --- the table --------------------------------------------------------------

std::string percent(std::size_t count, std::size_t total) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f%%", total ? 100.0 * static_cast<double>(count) / static_cast<double>(total) : 0.0);
  return text;
}

// `format` must hold exactly one conversion for a double, and its result is cut to 31 characters.
std::string decimal(double value, const char* format = "%.3f") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The widths are minimums: a longer label or cell is printed in full and pushes the rest of its
// row to the right.
void print_row(const std::string& label, const std::vector<std::string>& cells) {
  std::printf("  %-40s", label.c_str());
  for (const std::string& cell : cells) std::printf(" %16s", cell.c_str());
  std::printf("\n");
}

// Calls `cell` with each model's figures in the order of `models`, the same order as the heading
// row of labels in print_table.
template <typename Cell>
void print_models_row(const std::string& label, const std::vector<Model>& models, Cell cell) {
  std::vector<std::string> cells;
  for (const Model& model : models) cells.push_back(cell(model.figures));
  print_row(label, cells);
}

// Uses find because the figures are const here; a distance without an entry counts as 0.
std::size_t elsewhere(const HeadFigures& f, bool frontal, int eye_distance) {
  const auto& by_distance = frontal ? f.frontal_elsewhere : f.all_elsewhere;
  const auto it = by_distance.find(eye_distance);
  return it == by_distance.end() ? 0 : it->second;
}

// The finite values: a head box whose eyes were not placed is not handed out,
// and its face window share is infinite.
std::vector<double> finite(const std::vector<double>& values) {
  std::vector<double> kept;
  for (const double v : values) {
    if (std::isfinite(v)) kept.push_back(v);
  }
  return kept;
}

void print_faces(const char* title, bool frontal, const std::vector<Model>& models) {
  for (int d : kEyeDistances) {
    // Returns a reference, so a distance without an entry needs an object that outlives the call;
    // the static empty EyeFigures serves for that.
    const auto figures = [&](const HeadFigures& f) -> const EyeFigures& {
      static const EyeFigures none;
      const auto& by_distance = frontal ? f.frontal : f.all;
      const auto it = by_distance.find(d);
      return it == by_distance.end() ? none : it->second;
    };
    const std::string head = std::string(title) + ", eyes " + std::to_string(d) + " px";
    print_models_row(head + ": faces", models, [&](const HeadFigures& f) { return std::to_string(figures(f).faces); });
    print_models_row("    head box and two eyes", models,
                     [&](const HeadFigures& f) { return percent(figures(f).found, figures(f).faces); });
    print_models_row("    head box", models,
                     [&](const HeadFigures& f) { return percent(figures(f).heads, figures(f).faces); });
    print_models_row("    found elsewhere (eyes off the box)", models,
                     [&](const HeadFigures& f) { return percent(elsewhere(f, frontal, d), figures(f).faces); });
    if (frontal) {
      print_models_row("    no eyes: box framing/part/around/off", models, [&](const HeadFigures& f) {
        const auto it = f.frontal_missed.find(d);
        // Copied by value, with four zeros when there was no case at this distance.
        const std::array<std::size_t, 4> n = it == f.frontal_missed.end() ? std::array<std::size_t, 4>{} : it->second;
        return std::to_string(n[0]) + "/" + std::to_string(n[1]) + "/" + std::to_string(n[2]) + "/" +
               std::to_string(n[3]);
      });
    }
    print_models_row("    face window / box p10/p50/p90, found", models, [&](const HeadFigures& f) {
      // With no finite share left there is nothing to take a quantile of, so the cell shows "-".
      const std::vector<double> shares = finite(figures(f).face_window_share);
      return shares.empty() ? std::string("-")
                            : decimal(Quantile(shares, 0.1), "%.2f") + " / " + decimal(Quantile(shares, 0.5), "%.2f") +
                                  " / " + decimal(Quantile(shares, 0.9), "%.2f");
    });
    print_models_row("    worse eye median / p90", models, [&](const HeadFigures& f) {
      const std::vector<double>& errors = figures(f).errors;
      return errors.empty() ? std::string("-") : decimal(Quantile(errors, 0.5)) + " / " + decimal(Quantile(errors, 0.9));
    });
  }
}

// `size` is a pointer to member that picks which of the face-free figures to print, so one
// function serves own size, scene size and the --minprop run.
void print_false_heads(const std::string& title, FalseHeadFigures HeadFigures::*size, const std::vector<Model>& models) {
  print_models_row(title + ": photographs", models,
                   [&](const HeadFigures& f) { return std::to_string((f.*size).pictures); });
  print_models_row("    false heads per photograph", models, [&](const HeadFigures& f) {
    return decimal((f.*size).per_picture((f.*size).heads)) + " (" + std::to_string((f.*size).heads) + ")";
  });
  print_models_row("    of them with eyes (returned 1)", models,
                   [&](const HeadFigures& f) { return std::to_string((f.*size).eyes); });
}

// Faces found over the eye distances from `low` up to (not including)
// `high`, pooled.
std::pair<std::size_t, std::size_t> found_between(const std::map<int, EyeFigures>& by_distance, int low, int high) {
  std::size_t found = 0, faces = 0;
  for (const auto& [d, figures] : by_distance) {
    // The range is half open: 20 to 30 takes in the 20 and 25 px placements and leaves 30 to the
    // other goal. Counts are pooled, not percentages averaged: 8 of 10 and 18 of 20 give 26 of 30,
    // 86.67%, not 85%.
    if (d < low || d >= high) continue;
    found += figures.found;
    faces += figures.faces;
  }
  return {found, faces};
}

// The leading space lets the text be appended straight to a figure.
std::string verdict(bool met) { return met ? " met" : " NOT met"; }

void print_done_when(const std::vector<Model>& models) {
  std::printf("Done when:\n");
  const auto share_row = [&](const char* label, int low, int high, double goal) {
    print_models_row(label, models, [&](const HeadFigures& f) {
      const auto [found, faces] = found_between(f.frontal, low, high);
      // Judged on the counts and not on the rounded text: 47499 of 50000 prints as 95.00% but
      // misses the 47500 needed. Without the test for faces, 0 of 0 would count as met.
      return percent(found, faces) + verdict(faces > 0 && static_cast<double>(found) >= goal * static_cast<double>(faces));
    });
    // For information beside the goal, without a verdict: the same range, restricted to faces
    // whose own picture holds the head.
    print_models_row("    heads inside their own picture", models, [&](const HeadFigures& f) {
      const auto [found, faces] = found_between(f.frontal_head_inside, low, high);
      return percent(found, faces) + " of " + std::to_string(faces);
    });
  };
  share_row("near-frontal, eyes >= 30 px: >= 95%", 30, 1 << 30, 0.95);
  share_row("near-frontal, eyes 20 and 25 px: >= 85%", 20, 30, 0.85);
  print_models_row("<= 1 false head per 10 photographs", models, [&](const HeadFigures& f) {
    const std::size_t heads = f.own_size.heads + f.scene_size.heads;
    const std::size_t pictures = f.own_size.pictures + f.scene_size.pictures;
    // The cell shows the two sizes apart, but the verdict pools them. With 100 photographs at both
    // sizes, 8 and 14 heads make 22 in 200, and 220 > 200 is not met although the first size alone
    // would pass. Integers keep the limit exact.
    return decimal(f.own_size.per_picture(f.own_size.heads), "%.2f") + "/" +
           decimal(f.scene_size.per_picture(f.scene_size.heads), "%.2f") + verdict(heads * 10 <= pictures);
  });
}

void print_table(const Options& o, std::size_t faces, std::size_t frontal, const std::vector<Model>& models) {
  std::printf("Head search through PV_ProcessImage without fine detail, %zu %s faces (%zu near-frontal) in %d x %d "
              "pictures searched from minprop %.3g:\n",
              faces, o.calibration ? "calibration" : "held-back", frontal, kSceneWidth,
              kSceneHeight, o.minprop);
  std::vector<std::string> labels;
  for (const Model& model : models) labels.push_back(model.label);
  print_row("", labels);
  print_faces("near-frontal", true, models);
  print_faces("all faces", false, models);
  std::printf("False heads on face-free photographs, default detection parameters:\n");
  print_false_heads("at their own size", &HeadFigures::own_size, models);
  print_false_heads("at 640 x 480", &HeadFigures::scene_size, models);
  // An exact comparison is enough: "--minprop 0.2" parses to the same float as 0.2f. It mirrors
  // the test in main that decides whether these figures were gathered.
  if (o.minprop != kDefaultMinProp) {
    print_false_heads("at 640 x 480 from minprop " + decimal(o.minprop, "%.3g"), &HeadFigures::scene_size_minprop,
                      models);
  }
  print_done_when(models);
  std::printf("(eyes >= 30 px pools the 30, 50 and 100 px placements, eyes 20 and 25 px the 20 and 25 px ones; a head inside\n"
              "its own picture: the face's picture holds the head box the pipeline wants around its eyes; the false-head\n"
              "figures are own size / 640 x 480)\n");
}

void print_csv(const std::vector<Model>& models) {
  std::printf("model,set,eye_distance,count,head,head_and_eyes,elsewhere,worse_eye_p50,worse_eye_p90\n");
  for (const Model& model : models) {
    for (const bool frontal : {true, false}) {
      // Both choices are maps of the same type, so the loop refers to the chosen one without
      // copying it. Distances come from the map's keys, in rising order.
      for (const auto& [d, f] : frontal ? model.figures.frontal : model.figures.all) {
        std::printf("%s,%s,%d,%zu,%zu,%zu,%zu,", model.label.c_str(), frontal ? "frontal" : "all", d, f.faces,
                    f.heads, f.found, elsewhere(model.figures, frontal, d));
        if (!f.errors.empty()) std::printf("%.4f,%.4f", Quantile(f.errors, 0.5), Quantile(f.errors, 0.9));
        std::printf("\n");
      }
    }
    for (const auto& [set, f] : {std::make_pair("facefree_own_size", &model.figures.own_size),
                                 std::make_pair("facefree_640x480", &model.figures.scene_size)}) {
      // Face-free rows share the header of the face rows: photographs stand under count, and the
      // columns that have no meaning here stay empty.
      std::printf("%s,%s,,%zu,%zu,%zu,,,\n", model.label.c_str(), set, f->pictures, f->heads, f->eyes);
    }
  }
}

// The annotated faces of the measured part, spread over --limit.
std::vector<const AnnotatedFace*> measured_faces(const Options& o, const std::vector<AnnotatedFace>& annotations) {
  std::vector<const AnnotatedFace*> faces;
  for (const AnnotatedFace& f : annotations) {
    if (f.part == part_of(o)) faces.push_back(&f);
  }
  return SpreadEvenly(faces, o.limit);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const int parsed = parse(argc, argv, options)) return parsed == 2 ? 0 : 1;
  const Options& o = options;
  std::vector<AnnotatedFace> annotations;
  std::vector<Model> models;
  std::string error;
  // The second call runs only if the first succeeded, so `error` holds the message of the step
  // that failed.
  if (!LoadAnnotatedFaces(o.data, annotations, error) || !open_models(o, models, error)) {
    std::fprintf(stderr, "eval_heads: %s\n", error.c_str());
    return 1;
  }
  const std::vector<const AnnotatedFace*> held_back = measured_faces(o, annotations);
  const std::vector<cv::Mat> facefree = read_facefree(o);
  // Without these pictures there would be neither a false-head count nor a background for the
  // scenes.
  if (facefree.empty()) {
    std::fprintf(stderr, "eval_heads: no held-back face-free pictures in %s/nonfaces\n", o.data.c_str());
    return 1;
  }

  // Has to come before set_minprop below, since these counts stand for the default parameters.
  measure_facefree(facefree, models, false);
  for (Model& model : models) {
    if (!model.set_minprop(o.minprop)) {
      std::fprintf(stderr, "eval_heads: the library refuses minprop %g\n", o.minprop);
      return 1;
    }
  }
  if (o.minprop != kDefaultMinProp) measure_facefree(facefree, models, true);
  std::FILE* rows = nullptr;
  // Opened before the face pass, so an unwritable path ends the run before that work starts.
  if (!o.per_face.empty() && !(rows = std::fopen(o.per_face.c_str(), "w"))) {
    std::fprintf(stderr, "eval_heads: cannot write %s\n", o.per_face.c_str());
    return 1;
  }
  measure_faces(o, held_back, facefree, models, rows);
  // Output is buffered, so the last rows may reach the file only at the close; a failure there
  // ends the run before the figures are printed.
  if (rows && std::fclose(rows) != 0) {
    std::fprintf(stderr, "eval_heads: cannot write %s\n", o.per_face.c_str());
    return 1;
  }

  std::size_t frontal = 0;
  for (const AnnotatedFace* f : held_back) frontal += f->frontal() ? 1 : 0;
  if (o.csv) {
    print_csv(models);
  } else {
    print_table(o, held_back.size(), frontal, models);
  }
  return 0;
}
