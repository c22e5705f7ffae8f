// build_fit_models: builds the statistical records of KTR.data from the
// 68-point hand annotations (training part only) and measures them on the
// calibration part: the annotation converter, the pose set and the head
// check, each written through the record writers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/RK_InStream.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/HandFaces.h"
#include "tools/model_pack/HeadCheckBuilder.h"
#include "tools/model_pack/KtrAssembly.h"
#include "tools/model_pack/PackFigures.h"
#include "tools/model_pack/PoseSetBuilder.h"
#include "tools/model_pack/ToolMain.h"
#include "tools/trainer/Progress.h"
#include "tools/writers/RK_OutStream.h"
#include "tools/writers/converter_writers.h"
#include "tools/writers/head_check_writers.h"
#include "tools/writers/pose_set_writers.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: build_fit_models --data DIR --out DIR [options]\n"
    "\n"
    "Builds the annotation converter, the pose set and the head check of\n"
    "KTR.data from the 68-point annotations of DIR/landmarks68 (training part\n"
    "only) and writes them as converter.record, pose_set.record and\n"
    "auto_mesh.record. With --verify it also measures them on the calibration\n"
    "part: shape-model reconstruction error, pose-index yaw against POSIT yaw,\n"
    "and the head check on hand-annotated faces and face-free windows.\n"
    "\n"
    "Options:\n"
    "  --verify FILE        the verify cascade record (models/verify.cascade of a build)\n"
    "  --layout-csv FILE    also write the iBUG-to-output table (models/annotation_layout.csv)\n"
    "  --eye-distance PX    eye distance on the canonical raster (default 20)\n"
    "  --eye-row PX         eye row on the canonical raster, from the top (default 32)\n"
    "  --percent P          variance kept by the output shape model (default 98)\n"
    "  --yaw-step D         yaw step of the pose grid over -60..60 degrees (default 10)\n"
    "  --pitch-step D       pitch step of the pose grid over -30..30 degrees (default 10)\n"
    "  --seed N             seed of the face-free windows (default 1)\n"
    "  --help               print this text\n";

// The frame and grid members start from their own types' defaults; the options below overwrite
// single fields of them.
struct Options {
  std::string data, out, verify, layout_csv;
  CanonicalFrame frame;
  PoseGrid grid;
  float percent = 98.0f;
  unsigned seed = 1;
};

// Reads the options in order, so a repeated option keeps its last value. Numbers go through strtof
// without an end pointer: text that is no number becomes 0, which the check after the loop rejects
// for the steps, the eye distance and the percentage.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--data" && has_value) o.data = argv[++i];
    else if (arg == "--out" && has_value) o.out = argv[++i];
    else if (arg == "--verify" && has_value) o.verify = argv[++i];
    else if (arg == "--layout-csv" && has_value) o.layout_csv = argv[++i];
    else if (arg == "--eye-distance" && has_value) o.frame.eye_distance = std::strtof(argv[++i], nullptr);
    else if (arg == "--eye-row" && has_value) o.frame.eye_row = std::strtof(argv[++i], nullptr);
    else if (arg == "--yaw-step" && has_value) o.grid.yaw_step = std::strtof(argv[++i], nullptr);
    else if (arg == "--pitch-step" && has_value) o.grid.pitch_step = std::strtof(argv[++i], nullptr);
    else if (arg == "--percent" && has_value) o.percent = std::strtof(argv[++i], nullptr);
    else if (arg == "--seed" && has_value) o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    else {
      error = "unknown or incomplete option: " + arg;
      return false;
    }
  }
  if (o.data.empty() || o.out.empty()) error = "--data and --out are required";
  // Written as a negated conjunction so that a NaN, which compares false with everything, is
  // refused as well. When this and the test above both fail, this message replaces the other.
  if (!(o.grid.yaw_step > 0 && o.grid.pitch_step > 0 && o.frame.eye_distance > 0 && o.percent > 0)) {
    error = "steps, the eye distance and the percentage must be positive";
  }
  return error.empty();
}

// Serialises one record into a memory stream and saves it in one go. It serves the record types
// whose rk_write result is not consulted; the pose set goes through WritePoseSet.
template <class Record>
bool WriteRecord(const Record& record, const std::string& path) {
  RK_OutStream out;
  rk_write(out, record);
  if (out.save(path)) return true;
  std::fprintf(stderr, "build_fit_models: cannot write %s\n", path.c_str());
  return false;
}

bool WritePoseSet(const RK_PoseSet& set, const std::string& path) {
  RK_OutStream out;
  // The pose set's writer can refuse the set, and then save is not called and no file is produced.
  if (rk_write(out, set) && out.save(path)) return true;
  std::fprintf(stderr, "build_fit_models: cannot write %s\n", path.c_str());
  return false;
}

// The p-quantile of |values|.
float AbsQuantile(std::vector<float> values, double p) {
  if (values.empty()) return 0.0f;
  // The vector is the function's own copy, so taking magnitudes and sorting leave the caller's
  // signed angles alone.
  for (float& v : values) v = std::fabs(v);
  std::sort(values.begin(), values.end());
  // The rank is cut down to a whole index: for -3, 1, 2 at p = 0.98 the sorted magnitudes are 1,
  // 2, 3, the rank is 1.96, and the result is 2.
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Template bins that cover 98 % of the training faces' POSIT angles.
ConverterBins BinsFromData(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes) {
  // The bins are an input of BuildConverter, so the finished converter cannot supply these angles.
  // This temporary one is given just the object points its pose estimator works from.
  RK_AnnoConverter probe;
  probe.pose_estimator.SetObjectPoints(ReducedObjectPoints(face));
  std::vector<float> pitch, yaw;
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_Vector3D angles;
    // Faces on which POSIT fails are left out of both lists, so the quantiles and the printed
    // count cover the solved faces alone.
    if (!PositAngles(probe, shape, angles)) continue;
    pitch.push_back(angles.x);
    yaw.push_back(angles.y);
  }
  ConverterBins bins;
  // Ten degrees go to one bin, rounded up: a quantile of 34.2 gives 4 bins. The clamp keeps at
  // least one bin when no face was solved (the quantile is then 0) and stops at 90 degrees of yaw.
  bins.yaw_bins = std::clamp(static_cast<int>(std::ceil(AbsQuantile(yaw, 0.98) / 10.0f)), 1, 9);
  // Pitch follows the same rule but stops at 6 bins, or 60 degrees.
  bins.pitch_bins = std::clamp(static_cast<int>(std::ceil(AbsQuantile(pitch, 0.98) / 10.0f)), 1, 6);
  std::printf("POSIT on %zu training faces: 98%% of |yaw| within %.1f, of |pitch| within %.1f degrees\n", yaw.size(),
              AbsQuantile(yaw, 0.98), AbsQuantile(pitch, 0.98));
  return bins;
}

// How the mean face's POSIT yaw behaves on the training faces: a face and
// its mirror image should get opposite yaws.
void ReportMirrorYaw(RK_AnnoConverter& converter, const std::vector<RK_AnnoModel2D>& shapes) {
  double sum = 0, spread = 0;
  int counted = 0;
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_AnnoModel2D mirrored;
    RK_Vector3D a, b;
    // The order matters: the mirrored model must be filled before its own angles are asked for. If
    // any of the three steps fails, the face counts in neither sum.
    if (!MirrorOutputModel(shape, mirrored) || !PositAngles(converter, shape, a) || !PositAngles(converter, mirrored, b)) {
      continue;
    }
    // Opposite yaws cancel, so 20 and -18.5 add 1.5 degrees of disagreement. The mean |yaw|
    // gathered beside it gives the scale to judge that by.
    sum += std::fabs(a.y + b.y);
    spread += std::fabs(a.y);
    ++counted;
  }
  // Without a single usable pair nothing is printed, which also avoids dividing by zero.
  if (counted) {
    std::printf("POSIT yaw, face vs its mirror image: mean |yaw + mirrored yaw| %.2f degrees (mean |yaw| %.2f)\n",
                sum / counted, spread / counted);
  }
}

// The converter on hand points, on all faces and on those whose reduced
// points are distinct (the converter's warp cannot solve coincident ones).
// and the pose index's yaw against POSIT's, likewise.
void ReportConversion(RK_AnnoConverter& converter, const RK_PoseLifter& lifter, const std::vector<RK_AnnoModel2D>& shapes) {
  // The subset is measured with the same functions as the full list, so the gap between the two
  // figures shows what coincident points cost.
  std::vector<RK_AnnoModel2D> distinct;
  for (const RK_AnnoModel2D& shape : shapes) {
    if (!HasCoincidentReducedPoints(shape, 0.5f)) distinct.push_back(shape);
  }
  std::printf("pose index yaw within 10 degrees of POSIT yaw: %.2f%% of calibration faces, %.2f%% of those without "
              "coincident reduced points\n",
              100.0 * YawAgreement(converter, lifter, shapes, 10.0f), 100.0 * YawAgreement(converter, lifter, distinct, 10.0f));
  std::printf("converter on hand points (reduced, converted back): mean error of the 68 points %.4f outer-eye-corner "
              "distances; %.4f on the %zu of %zu faces without coincident reduced points\n",
              ConversionError(converter, shapes), ConversionError(converter, distinct), distinct.size(), shapes.size());
}

// Lists the pictures directly inside the nonfaces folder that fall in the given part; subfolders
// are not entered. A missing folder is no error and gives an empty list.
std::vector<std::string> FacefreePictures(const std::string& data_dir, SplitPart part) {
  std::vector<std::string> pictures;
  const fs::path dir = fs::path(data_dir) / "nonfaces";
  if (!fs::is_directory(dir)) return pictures;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The part is decided from the file name alone, so moving the data folder does not move a
    // picture to another part.
    if (entry.is_regular_file() && SplitPartOf(entry.path().filename().string()) == part) {
      pictures.push_back(entry.path().string());
    }
  }
  // Directory order is unspecified; sorting gives the seeded window search the same list on every
  // run.
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

// Acceptance is a share of the faces or windows tried, not of those warped: 40 accepted of 50
// tried prints 80%, even if only 45 could be warped. Both divisions are guarded, so an empty tally
// prints zeros.
void PrintTally(const char* what, const HeadCheckTally& t) {
  std::printf("%s: %d tried, %d warped, accepted %d (%.2f%%: %d by CheckHead, %d by the verify cascade after it); "
              "the verify cascade alone accepts %d, its box %.2f of the image height on average\n",
              what, t.tried, t.warped, t.accepted(), t.tried ? 100.0 * t.accepted() / t.tried : 0.0, t.neural, t.cascade,
              t.cascade_alone, t.cascade_alone ? t.box_heights / t.cascade_alone : 0.0);
}

// Runs the same head check over faces that should pass and windows that should not, so the two
// tallies can be read against each other. It returns false only when the verify cascade cannot be
// opened or read; poor figures are not a failure.
bool MeasureHeadCheck(const Options& o, RK_AutoMesh& mesh, const RK_PoseSet& set, const std::vector<HandFace>& faces,
                      const RK_AnnoModel2D& frontal) {
  std::unique_ptr<RK_InStream> in = RK_InStream::open_file(o.verify.c_str());
  RK_CascadeClassifier verify;
  // The stream is tested before it is dereferenced, since a file that did not open leaves it null.
  if (!in || !verify.read(*in)) {
    std::fprintf(stderr, "build_fit_models: %s is not a cascade record\n", o.verify.c_str());
    return false;
  }
  XFaceFinder finder;
  PrintTally("head check, calibration faces", CheckHandFaces(mesh, set.lifter, finder, verify, faces));
  const std::vector<std::string> facefree = FacefreePictures(o.data, SplitPart::kCalibration);
  // The seed is passed on to the window search, while the hand faces above need none.
  PrintTally("head check, face-free calibration windows",
             CheckFacefreeWindows(mesh, set.lifter, finder, verify, frontal, facefree, 4, o.seed));
  return true;
}

bool WriteLayoutCsv(const std::string& path) {
  std::ofstream file(path);
  file << IbugTableCsv();
  return static_cast<bool>(file);
}

// Trains on one part of the faces, writes the three records, then prints measurements. The
// training part alone feeds the builders; calibration faces are used only for figures, so these
// describe faces the models have not seen.
int Run(const Options& o) {
  std::vector<HandFace> faces;
  std::string error;
  if (!LoadHandFaces(o.data, faces, error)) {
    std::fprintf(stderr, "build_fit_models: %s\n", error.c_str());
    return 1;
  }
  // The table depends on no face, so it is written before the long builds and a bad path stops the
  // run early.
  if (!o.layout_csv.empty() && !WriteLayoutCsv(o.layout_csv)) {
    std::fprintf(stderr, "build_fit_models: cannot write %s\n", o.layout_csv.c_str());
    return 1;
  }
  const std::vector<HandFace> training = FacesOf(faces, SplitPart::kTraining);
  const std::vector<HandFace> calibration = FacesOf(faces, SplitPart::kCalibration);
  std::printf("%zu faces: %zu training, %zu calibration (validation untouched)\n", faces.size(), training.size(),
              calibration.size());
  const MeanFace3D face = BuildMeanFace3D(PointsOf(training));
  const std::vector<RK_AnnoModel2D> shapes = PixelShapes(training);
  // The bins come from the same mean face and shapes as the converter, so its templates cover the
  // poses those faces show.
  const ConverterBins bins = BinsFromData(face, shapes);
  Progress building("building the converter, pose set and head check", 3);
  std::unique_ptr<RK_AnnoConverter> converter = BuildConverter(face, shapes, bins, o.percent);
  building.advance();
  RK_PoseSet set;
  std::unique_ptr<RK_AutoMesh> mesh = BuildHeadCheck(face, shapes, o.frame);
  building.advance();
  // The pose set needs the sampler of the first texture model, so the head check has to be built
  // before it. The test of mesh comes first and prevents a null dereference.
  const bool pose_ok = mesh && BuildPoseSet(face, o.grid, mesh->texture_models[0].sampler, set);
  building.finish();
  // All three results are checked together before anything is written, so a failed build leaves no
  // partial set of records.
  if (!converter || !mesh || !pose_ok) {
    std::fprintf(stderr, "build_fit_models: the training faces give no usable models\n");
    return 1;
  }
  fs::create_directories(o.out);
  const fs::path out(o.out);
  // Evaluation stops at the first write that fails; records written before it stay in the folder.
  if (!WriteRecord(*converter, (out / kConverterRecord).string()) || !WritePoseSet(set, (out / kPoseSetRecord).string()) ||
      !WriteRecord(*mesh, (out / kAutoMeshRecord).string())) {
    return 1;
  }
  // This figure uses the training shapes; the ones after it use the held-out calibration shapes.
  ReportMirrorYaw(*converter, shapes);
  const std::vector<RK_AnnoModel2D> held = PixelShapes(calibration);
  std::printf("output shape model: %d modes; calibration reconstruction error %.4f outer-eye-corner distances\n",
              converter->shape_model.StatModel()->GetEigenvalues().length(),
              ReconstructionError(converter->shape_model, held));
  ReportConversion(*converter, set.lifter, held);
  // Measured last and only with --verify. A cascade that cannot be read makes the run return 1,
  // although the records are already on disk.
  if (!o.verify.empty() && !MeasureHeadCheck(o, *mesh, set, calibration, OutputTemplate(face))) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return ToolMain(argc, argv, "build_fit_models", kUsage, ParseOptions, Run);
}
