// eval_landmarks: measures a model pack's fine detail through the built
// library's exports on the held-back 68-point photographs (or the
// calibration part) and on face-free photographs.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/model_pack/HandFaces.h"
#include "tools/model_pack/LandmarkEvaluation.h"
#include "tools/model_pack/LibraryFineDetail.h"
#include "tools/model_pack/ToolMain.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/SpreadEvenly.h"
#include "tools/trainer/TrainingPictures.h"

namespace {

const char kUsage[] =
    "Usage: eval_landmarks --data DIR --library FILE --models DIR [options]\n"
    "\n"
    "Runs the held-back validation photographs of DIR/landmarks68 through the\n"
    "built OsprelKTR library with fine detail (PV_Initialize(MODELS, 1),\n"
    "PV_ProcessImage, the getters) and prints, over the faces whose head the head\n"
    "search finds and over all faces: the share for which fine detail returns 1,\n"
    "the 68-point error in outer-eye-corner distances (mean, Helen and AFW apart,\n"
    "share within 0.08), the eye centres' errors in eye distances (both within\n"
    "0.05, the worse within 0.10), the pose index's yaw against POSIT's yaw on the\n"
    "hand points (within 10 degrees); then the head check on the held-back\n"
    "face-free photographs of DIR/nonfaces in which the head cascade fires, searched\n"
    "with the library's default smallest head (0.2 of the height) and with a smaller\n"
    "one, under which the cascade fires more often.\n"
    "\n"
    "  --data DIR       the research data folder (required)\n"
    "  --library FILE   the built OsprelKTR shared library (required)\n"
    "  --models DIR     the model folder holding KTR.data (required)\n"
    "  --calibration    measure the calibration part instead of the validation part\n"
    "  --per-face       also print one comma-separated line per face\n"
    "  --limit N        at most N faces and N face-free photographs (spread evenly)\n"
    "  --all-facefree   take the face-free photographs of every part (no model is\n"
    "                   trained on face-free photographs; more of them give the head\n"
    "                   check more false heads to reject)\n"
    "  --tuning-facefree  take the face-free photographs of every part but the\n"
    "                   held-back one, to compare head checks without it\n"
    "  --facefree-minprop P  the smaller smallest head for the face-free photographs\n"
    "                   (default 0.05)\n"
    "  --help           this text\n";

struct Options {
  std::string data, library, models;
  bool calibration = false, per_face = false, all_facefree = false, tuning_facefree = false;
  float facefree_minprop = 0.05f;
  std::size_t limit = 0;
};

// Reads the options from left to right, a later repeat replacing an earlier value. An option that
// needs a value but stands last fails its has_value test and reaches the final else, so a trailing
// --limit is reported as "unknown or incomplete option: --limit". --help has no branch here
// because ToolMain answers it before parsing.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--data" && has_value) o.data = argv[++i];
    else if (arg == "--library" && has_value) o.library = argv[++i];
    else if (arg == "--models" && has_value) o.models = argv[++i];
    else if (arg == "--limit" && has_value) o.limit = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--facefree-minprop" && has_value) o.facefree_minprop = std::strtof(argv[++i], nullptr);
    else if (arg == "--calibration") o.calibration = true;
    else if (arg == "--all-facefree") o.all_facefree = true;
    else if (arg == "--tuning-facefree") o.tuning_facefree = true;
    else if (arg == "--per-face") o.per_face = true;
    else {
      error = "unknown or incomplete option: " + arg;
      return false;
    }
  }
  // These three checks do not return early, so when several fail the last message is the one
  // shown. Success is judged by an empty `error`, which therefore has to be empty on entry, as it
  // is when ToolMain calls this.
  if (o.data.empty() || o.library.empty() || o.models.empty()) error = "--data, --library and --models are required";
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too,
  // along with 0 and 1 themselves.
  if (!(o.facefree_minprop > 0 && o.facefree_minprop < 1)) error = "--facefree-minprop takes a proportion between 0 and 1";
  if (o.all_facefree && o.tuning_facefree) error = "--all-facefree and --tuning-facefree exclude each other";
  return error.empty();
}

std::vector<std::string> FacefreePaths(const Options& o, SplitPart part) {
  std::vector<std::string> paths;
  for (const FacefreePicture& p : ListFacefreePictures({o.data + "/nonfaces"})) {
    // all_facefree takes every picture and tuning_facefree every one outside the validation part;
    // `part` counts only when neither is set. With --calibration and --tuning-facefree together,
    // the faces come from the calibration part but the face-free pictures from all parts except
    // validation.
    const bool taken = o.all_facefree || (o.tuning_facefree ? p.part != SplitPart::kValidation : p.part == part);
    if (taken) paths.push_back(p.path);
  }
  return SpreadEvenly(paths, o.limit);
}

int Run(const Options& o) {
  std::vector<HandFace> all;
  std::string error;
  std::unique_ptr<LandmarkEvaluation> evaluation;
  std::unique_ptr<LibraryFineDetail> library;
  // The || chain opens things in order and stops at the first failure, so `error` holds the reason
  // from the step that failed and the later ones are not tried. Past this block both pointers are
  // set.
  if (!LoadHandFaces(o.data, all, error) || !(evaluation = LandmarkEvaluation::Open(o.models, error)) ||
      !(library = LibraryFineDetail::Open(o.library, o.models, error))) {
    std::fprintf(stderr, "eval_landmarks: %s\n", error.c_str());
    return 1;
  }
  const SplitPart part = o.calibration ? SplitPart::kCalibration : SplitPart::kValidation;
  // The part is selected before the limit is applied, so --limit counts faces of that part and not
  // of the whole collection.
  const std::vector<HandFace> faces = SpreadEvenly(FacesOf(all, part), o.limit);
  std::vector<FaceEvaluation> measured;
  {
    // The inner block ends this Progress before the face-free pass creates its own.
    Progress progress("faces", faces.size());
    for (const HandFace& face : faces) {
      measured.push_back(evaluation->Measure(*library, face));
      progress.advance();
    }
  }
  const std::vector<std::string> facefree_paths = FacefreePaths(o, part);
  std::vector<FacefreeCounts> facefree(2);
  // Entry 0 keeps the default minprop of FacefreeCounts, and only entry 1 takes the one from the
  // command line.
  facefree[1].minprop = o.facefree_minprop;
  for (FacefreeCounts& counts : facefree) {
    // This changes the one library object that the face loop also used, so the faces have to be
    // measured first, while it still has the setting it was opened with. Each round sets its own
    // value before any picture is measured.
    if (!library->set_minprop(counts.minprop)) {
      std::fprintf(stderr, "eval_landmarks: the library refuses minprop %g\n", counts.minprop);
      return 1;
    }
    Progress progress("face-free photographs", facefree_paths.size());
    for (const std::string& path : facefree_paths) {
      evaluation->MeasureFacefree(*library, path, counts);
      progress.advance();
    }
  }
  // The report is printed only after every measurement is done, so a run that ends early with 1
  // leaves no partial figures on stdout; its message goes to stderr.
  std::printf("Fine detail through the exports, %s part, models %s:\n", o.calibration ? "calibration" : "validation",
              o.models.c_str());
  std::fputs(DescribeEvaluation(measured, facefree).c_str(), stdout);
  if (o.per_face) std::fputs(DescribePerFace(measured).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The template's Options type is deduced from ParseOptions and Run, whose signatures must
  // therefore agree. Run's 0 or 1 becomes the exit code, while options that do not parse give 2.
  return ToolMain(argc, argv, "eval_landmarks", kUsage, ParseOptions, Run);
}
