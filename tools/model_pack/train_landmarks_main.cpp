// train_landmarks: trains the landmark fitter (the regressor cascade) and
// the fit-error model of KTR.data on the 68-point hand annotations of the
// training part, and measures both as the engine runs them on the
// calibration part.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/RK_InStream.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/FitErrorTrainer.h"
#include "tools/model_pack/KtrAssembly.h"
#include "tools/model_pack/LandmarkFigures.h"
#include "tools/model_pack/LandmarkTrainingSet.h"
#include "tools/model_pack/MeanFace3D.h"
#include "tools/model_pack/ToolMain.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: train_landmarks --data DIR --head FILE --out DIR [options]\n"
    "\n"
    "Trains the regressor cascade and the fit-error model on the 68-point\n"
    "annotations of DIR/landmarks68 (training part, each face also mirrored, and\n"
    "copies of both turned in the picture plane), starting every face where the\n"
    "engine starts it: the head cascade FILE (HS.data) on the photo, the mean\n"
    "shape on the eye guesses of the box.\n"
    "Writes DIR/regressor.rec and DIR/fit_error.rec, prints the training\n"
    "error after each stage, then fits the calibration part as the engine does\n"
    "and prints its errors (in outer-eye-corner distances).\n"
    "\n"
    "Options:\n"
    "  --seed N           seed of every random choice (default 1)\n"
    "  --stages N         cascade stages (default 10)\n"
    "  --samples N        sampler samples (default 600)\n"
    "  --trees N          trees per stage (default 600)\n"
    "  --depth N          tree depth (default 4)\n"
    "  --candidates N     random tests tried at every tree node (default 20)\n"
    "  --eye-stages N     the last N stages fit the eye points alone, from pixel\n"
    "                     pairs near the eyes (default 0)\n"
    "  --radius R         samples within R mean-shape heights of a landmark\n"
    "                     (default 0.12)\n"
    "  --shrinkage S      each tree's share of its fitted step (default 0.05)\n"
    "  --locality L       draw a tree's sample pairs d apart (in mean-shape heights)\n"
    "                     with probability exp(-d / L); 0 draws them uniformly\n"
    "                     (default 0.05)\n"
    "  --starts N         jittered starts per face besides the engine's (default 16)\n"
    "  --settled S        from the first stage of the later passes on, one more start\n"
    "                     per face moved off its hand shape by up to S outer-eye\n"
    "                     distances (default 0.03)\n"
    "  --limit N          use the first N training faces only (default all)\n"
    "  --turned N         turned copies of every training picture and mirror image\n"
    "                     (default 2)\n"
    "  --turn-degrees A   turn the copies by up to A degrees either way (default 15)\n"
    "  --relight S        give the turned copies a gamma and a contrast each within\n"
    "                     1 / (1 + S) and 1 + S (default 0: unchanged tones)\n"
    "  --mirror-shift S   move the mirror images' points S outer-eye distances to\n"
    "                     the picture's right, so that they keep the annotation's own\n"
    "                     left-right offset from the features (default 0.018)\n"
    "  --aside-copies N   N more turned copies of every face turned aside (the nose\n"
    "                     tip off the eye midpoint along the eye line by more than\n"
    "                     --aside-offset eye distances, default 0.3) and of its mirror\n"
    "                     image (default 0)\n"
    "  --stand-in         start the faces the head search misses (or whose box\n"
    "                     is another face's) from the box the search's median framing\n"
    "                     puts around their annotated eyes, instead of leaving them out\n"
    "  --threads N        worker threads (default 2)\n"
    "  --help             print this text\n";

struct Options {
  std::string data, head, out;
  std::uint64_t seed = 1;
  CascadeSettings cascade;
  TrainingSetOptions pictures;
  // Zero means no limit: Run cuts the training faces only when this is above 0.
  std::size_t limit = 0;
  int threads = 2;
};

// Text without leading digits gives 0, which InRange turns down for stages, samples, trees, depth
// and threads, while starts and limit accept 0 as a real setting.
int ToInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

// Both comparisons are false for NaN, so a value that strtof read as "nan" counts as outside the
// range.
bool Within(float value, float low, float high) { return value >= low && value <= high; }

bool PicturesInRange(const TrainingSetOptions& p) {
  return p.jittered >= 0 && p.turned >= 0 && p.turned <= 100 &&
         Within(static_cast<float>(p.turn_degrees), 0.0f, 90.0f) && Within(static_cast<float>(p.relight), 0.0f, 1.0f) &&
         Within(static_cast<float>(p.mirror_shift), -0.1f, 0.1f) && p.aside_copies >= 0 && p.aside_copies <= 100 &&
         Within(static_cast<float>(p.aside_offset), 0.0f, 2.0f);
}

bool CascadeInRange(const CascadeSettings& c) {
  const BoostSettings& b = c.boost;
  return c.stages >= 1 && c.samples >= 2 && c.samples <= 65535 && c.eye_stages >= 0 && c.eye_stages <= c.stages &&
         c.sample_radius > 0.0f && c.sample_radius <= 1.0f && Within(c.settled, 0.0f, 0.5f) && b.trees >= 1 &&
         b.depth >= 1 && b.depth <= 12 && b.candidates >= 1 && b.shrinkage > 0.0f && b.shrinkage <= 1.0f &&
         (b.locality == 0.0f || Within(b.locality, 0.01f, 100.0f));
}

bool InRange(const Options& o) { return CascadeInRange(o.cascade) && PicturesInRange(o.pictures) && o.threads >= 1; }

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  o.cascade.boost.trees = 600;
  o.cascade.boost.shrinkage = 0.05f;
  o.cascade.boost.locality = 0.05f;
  o.pictures.turned = 2;
  o.pictures.mirror_shift = 0.018;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--data" && has_value) o.data = argv[++i];
    else if (arg == "--head" && has_value) o.head = argv[++i];
    else if (arg == "--out" && has_value) o.out = argv[++i];
    else if (arg == "--seed" && has_value) o.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--stages" && has_value) o.cascade.stages = ToInt(argv[++i]);
    else if (arg == "--samples" && has_value) o.cascade.samples = ToInt(argv[++i]);
    else if (arg == "--trees" && has_value) o.cascade.boost.trees = ToInt(argv[++i]);
    else if (arg == "--depth" && has_value) o.cascade.boost.depth = ToInt(argv[++i]);
    else if (arg == "--candidates" && has_value) o.cascade.boost.candidates = ToInt(argv[++i]);
    else if (arg == "--eye-stages" && has_value) o.cascade.eye_stages = ToInt(argv[++i]);
    else if (arg == "--radius" && has_value) o.cascade.sample_radius = std::strtof(argv[++i], nullptr);
    else if (arg == "--shrinkage" && has_value) o.cascade.boost.shrinkage = std::strtof(argv[++i], nullptr);
    else if (arg == "--locality" && has_value) o.cascade.boost.locality = std::strtof(argv[++i], nullptr);
    else if (arg == "--starts" && has_value) o.pictures.jittered = ToInt(argv[++i]);
    else if (arg == "--settled" && has_value) o.cascade.settled = std::strtof(argv[++i], nullptr);
    else if (arg == "--turned" && has_value) o.pictures.turned = ToInt(argv[++i]);
    else if (arg == "--turn-degrees" && has_value) o.pictures.turn_degrees = std::strtod(argv[++i], nullptr);
    else if (arg == "--relight" && has_value) o.pictures.relight = std::strtod(argv[++i], nullptr);
    else if (arg == "--aside-copies" && has_value) o.pictures.aside_copies = ToInt(argv[++i]);
    else if (arg == "--aside-offset" && has_value) o.pictures.aside_offset = std::strtod(argv[++i], nullptr);
    else if (arg == "--mirror-shift" && has_value) o.pictures.mirror_shift = std::strtod(argv[++i], nullptr);
    else if (arg == "--limit" && has_value) o.limit = static_cast<std::size_t>(ToInt(argv[++i]));
    else if (arg == "--threads" && has_value) o.threads = ToInt(argv[++i]);
    else if (arg == "--stand-in") o.pictures.stand_in = true;
    else {
      error = "unknown or incomplete option: " + arg;
      return false;
    }
  }
  o.cascade.seed = o.seed;
  o.pictures.seed = o.seed;
  if (o.data.empty() || o.head.empty() || o.out.empty()) error = "--data, --head and --out are required";
  if (!InRange(o)) {
    error = "stages, trees, candidates and threads must be positive, depth 1 to 12, samples 2 to 65535, starts not "
            "negative, turned 0 to 100, turn degrees 0 to 90, relight 0 to 1, mirror shift -0.1 to 0.1, aside "
            "copies 0 to 100, aside offset 0 to 2, radius and shrinkage above 0 and at most 1, locality 0 or 0.01 "
            "to 100, eye stages 0 to the stages, settled 0 to 0.5";
  }
  return error.empty();
}

// Where the trained cascade takes the engine's starts with the engine's
// passes, and the same fits with their errors halved, doubled and tripled:
// the fit-error model's examples.
std::vector<FitTrack> FitErrorTracks(const RegressorCascadeTrainer& trainer, const LandmarkTrainingSet& set,
                                     WorkerPool& pool) {
  // A copy that the workers overwrite in place. Job i touches only fitted[i], so the jobs need no
  // lock, and the starts in `set` stay as they were.
  std::vector<FitTrack> fitted = set.engine_starts;
  pool.run(fitted.size(), [&](std::size_t i) {
    const RK_Array2D<unsigned char>& grey = set.faces[fitted[i].face].grey;
    const RK_Vector2D frame(static_cast<float>(grey.cols()), static_cast<float>(grey.rows()));
    // Each job refines its own copy of the mean model. The start is loaded into it and the result
    // written back with the same frame (width, height) and flag, so start and fit use the same
    // coordinates.
    RK_AnnoModel2D shape = trainer.fields().m_mean_model;
    shape.unflatten(frame, fitted[i].shape, true);
    // RefinePasses decides how many passes run and at which stage each one begins; the lambda only
    // carries out one pass on the shared `shape`, so a later pass continues from the earlier one's
    // result.
    RefinePasses(trainer.stage_count(), [&](std::uint32_t first) { trainer.Refine(grey, shape, first); });
    shape.flatten(frame, fitted[i].shape, true, -1);
  });
  // The plain fits come first and three scaled copies of each follow, so N starts give 4N tracks.
  // The loops read `fitted` and not `tracks`, which grows meanwhile and would also feed scaled
  // shapes back in.
  std::vector<FitTrack> tracks = fitted;
  for (const float factor : {0.5f, 2.0f, 3.0f}) {
    for (const FitTrack& t : fitted) {
      FitTrack moved = t;
      const RK_Vector& truth = set.faces[t.face].truth;
      // Scales the error around the annotated value. With truth 0.40 and fit 0.44, the factors
      // 0.5, 2 and 3 give 0.42, 0.48 and 0.52. The truth must hold at least as many values as the
      // shape, in the same coordinates.
      for (std::int32_t k = 0; k < moved.shape.length(); ++k) moved.shape[k] = truth[k] + factor * (t.shape[k] - truth[k]);
      tracks.push_back(moved);
    }
  }
  return tracks;
}

std::string RecordPath(const Options& o, const char* name) { return (fs::path(o.out) / name).string(); }

// Works for any type with a Write method taking the stream. If Write fails, save is not called, so
// no file is written from a failed record.
template <class Model>
bool Save(const Model& model, const std::string& path) {
  RK_OutStream out;
  if (model.Write(out) && out.save(path)) return true;
  std::fprintf(stderr, "train_landmarks: cannot write %s\n", path.c_str());
  return false;
}

// The null test comes first because the stream is dereferenced right after it. A file that does
// not open and one that does not parse give the same message.
template <class Model>
bool Load(const std::string& path, Model& model) {
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  if (in && model.Read(*in)) return true;
  std::fprintf(stderr, "train_landmarks: the library does not read %s back\n", path.c_str());
  return false;
}

void PrintCounts(const LandmarkTrainingSet& set) {
  const LandmarkCounts& c = set.counts;
  std::printf("training pictures (with mirror images) %d: kept %d, no head %d, another face's head %d, unreadable %d; "
              "%d of the missed started from a stand-in box\n",
              c.pictures, c.kept, c.no_head, c.wrong_head, c.unreadable, c.stand_in);
  // Lengths are in box widths: an eye distance of 0.4 in a box 200 pixels wide means 80 pixels.
  const HeadFraming& f = set.framing;
  std::printf("head framing (median over found heads): eye midpoint (%.3f, %.3f) box widths from the top-left, eye "
              "distance %.3f, height/width %.3f\n",
              f.eye_x, f.eye_y, f.eye_distance, f.aspect);
}

// The first entry is the error before any stage, so the vector must not be empty; Run checks that
// before calling. Stages are numbered from 0, so errors[1] is printed as stage 0.
void PrintStageErrors(const std::vector<double>& errors) {
  std::printf("training error (reduced points, outer-eye-corner distances): start %.4f\n", errors.front());
  for (std::size_t i = 1; i < errors.size(); ++i) std::printf("  after stage %zu: %.4f\n", i - 1, errors[i]);
}

// Trains and writes both models; the training part's mean face also gives
// the converter the calibration figures need.
int Run(const Options& o) {
  std::vector<HandFace> all;
  std::string error;
  if (!LoadHandFaces(o.data, all, error)) {
    std::fprintf(stderr, "train_landmarks: %s\n", error.c_str());
    return 1;
  }
  std::vector<HandFace> training = FacesOf(all, SplitPart::kTraining);
  if (o.limit > 0 && training.size() > o.limit) training.resize(o.limit);
  const std::vector<unsigned char> head_record = ReadFileBytes(o.head);
  RK_CascadeClassifier head;
  if (!LoadHeadCascade(head_record, head)) {
    std::fprintf(stderr, "train_landmarks: %s is not a head cascade record\n", o.head.c_str());
    return 1;
  }
  fs::create_directories(o.out);
  const MeanFace3D face = BuildMeanFace3D(PointsOf(training));
  RegressorCascadeTrainer trainer(ReducedMeanModel(face), RK_Vector2D(MeanFace3D::kFrame, MeanFace3D::kFrame),
                                  o.cascade);
  WorkerPool pool(o.threads);
  LandmarkTrainingSet set;
  {
    Progress progress("training pictures", TrainingPictureCount(training, o.pictures));
    set = BuildTrainingSet(training, head_record, trainer.fields(), o.pictures, pool, &progress);
  }
  PrintCounts(set);
  if (o.cascade.eye_stages > 0) {
    std::printf("eye stages %d: pixel pairs from %zu of %d samples\n", o.cascade.eye_stages,
                trainer.eye_sample_count(), o.cascade.samples);
  }
  std::vector<double> errors;
  {
    Progress progress("cascade trees", static_cast<std::size_t>(o.cascade.stages * o.cascade.boost.trees));
    errors = trainer.Train(set.faces, set.tracks, pool, &progress);
  }
  if (errors.empty() || !Save(trainer, RecordPath(o, kRegressorRecord))) return 1;
  PrintStageErrors(errors);

  FitErrorTrainer fit_error(trainer.fields());
  BoostSettings fit_boost = o.cascade.boost;
  fit_boost.trees = std::max(50, o.cascade.boost.trees / 2);
  fit_boost.locality = 0.0f;  // the fit-error model draws its pairs uniformly
  {
    const std::vector<FitTrack> tracks = FitErrorTracks(trainer, set, pool);
    Progress progress("fit-error trees", static_cast<std::size_t>(fit_boost.trees));
    if (!fit_error.Train(set.faces, tracks, fit_boost, o.seed + 17, pool, &progress) ||
        !Save(fit_error, RecordPath(o, kFitErrorRecord))) {
      return 1;
    }
  }

  RK_RegressorCascade cascade;
  RK_FitErrorModel fit_model;
  if (!Load(RecordPath(o, kRegressorRecord), cascade) || !Load(RecordPath(o, kFitErrorRecord), fit_model)) return 1;
  std::unique_ptr<RK_AnnoConverter> converter = BuildConverter(face, PixelShapes(training), ConverterBins{}, 98.0f);
  if (!converter) {
    std::fprintf(stderr, "train_landmarks: the training shapes give no converter\n");
    return 1;
  }
  const std::vector<HandFace> calibration = FacesOf(all, SplitPart::kCalibration);
  FitFigures figures;
  {
    Progress progress("calibration fits", calibration.size());
    figures = MeasureFits(calibration, head, cascade, fit_model, *converter, &progress);
  }
  std::printf("calibration part, fitted as the engine fits:\n%s", DescribeFigures(figures).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every worker runs its own head search; OpenCV's own threads stay off,
  // so the search never switches them while another worker searches.
  cv::setNumThreads(1);
  // The thread setting above has to come before this call, which is where Run and its workers
  // start.
  return ToolMain(argc, argv, "train_landmarks", kUsage, ParseOptions, Run);
}
