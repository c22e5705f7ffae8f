/*
 * Measures the library's fine detail on annotated photographs and turns the results into text.
 * Open loads the models into an engine of its own, Measure makes one record per photograph, and
 * MeasureFacefree adds to running counts. The library under test is handed in by the caller, while
 * the in-process engine supplies only the head search, the output template and the pose step. The
 * two Describe functions work from the collected records alone, so they can run after all
 * measuring is done.
 */
#include "tools/model_pack/LandmarkEvaluation.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "core/RK_InStream.h"
#include "engine/data_file_layout.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/PackFigures.h"
#include "tools/model_pack/Statistics.h"
#include "tools/writers/photo_sources.h"

namespace {

// A hand point (pixel centres 0-based) where the exports put the same
// place: the exports count a pixel's left edge as x = its column.
cv::Point2f AsExported(const RK_Vector2D& p) { return {p.x + 0.5f, p.y + 0.5f}; }
// The overload for the elements of Ibug68, where the one above takes the result of EyeCentre. A
// hand point at (10, 20) becomes (10.5, 20.5).
cv::Point2f AsExported(const PixelPoint& p) { return {p.x + 0.5f, p.y + 0.5f}; }

double Distance(const cv::Point2f& a, const cv::Point2f& b) {
  return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

// Looks up where the output set keeps an iBUG point. The result must hold the complete annotation
// set, so MeasureFit is reached only with code 1 and annotations present.
cv::Point2f FittedPoint(const FineDetailResult& result, int ibug) {
  const LayoutSlot slot = SlotOfIbug(ibug);
  return result.annotations[static_cast<std::size_t>(slot.annotation)].points[static_cast<std::size_t>(slot.point)];
}

// The mean of the six fitted points of the eye whose iBUG points start at `first`.
cv::Point2f FittedEyeCentre(const FineDetailResult& result, int first) {
  cv::Point2f sum(0.0f, 0.0f);
  // With `first` 36 this adds points 36 to 41, with 42 points 42 to 47.
  for (int k = first; k < first + 6; ++k) sum += FittedPoint(result, k);
  return sum / 6.0f;
}

// Three outcomes from two tests: no box gives kNone, and a box is then judged by the annotated eye
// centres. The hand points take no part in the search itself.
HeadFound EngineHead(RK_CascadeClassifier& cascade, const cv::Mat& bgr, const Ibug68& points) {
  RK_NBox box;
  if (!FindHead(cascade, rk_engine_image(bgr), box)) return HeadFound::kNone;
  return BoxHoldsEyes(box, points, bgr.cols, bgr.rows) ? HeadFound::kThisFace : HeadFound::kOther;
}

}  // namespace

std::unique_ptr<LandmarkEvaluation> LandmarkEvaluation::Open(const std::string& models_dir, std::string& error) {
  const std::string path = (std::filesystem::path(models_dir) / full_layout().file_name).string();
  // The constructor is private, so std::make_unique cannot reach it and the object is made with
  // new here.
  std::unique_ptr<LandmarkEvaluation> evaluation(new LandmarkEvaluation);
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  // The members of this struct refer to the engine's own models, so filling the local struct loads
  // the engine that Measure uses later.
  DataFileModels models = evaluation->m_engine->models();
  // The stream is tested first, because it is dereferenced in the second half of the condition. A
  // file that cannot be opened and one that reads incompletely give the same message.
  if (!in || !read_data_file(full_layout(), *in, models).complete()) {
    error = path + " does not load";
    return nullptr;
  }
  return evaluation;
}

bool LandmarkEvaluation::OutputSet(const FineDetailResult& result, int rows, int cols, RK_AnnoModel2D& set) const {
  // The template supplies the annotations and their point counts, and the loops below replace each
  // position. On false the set may be partly overwritten and must not be used.
  set = m_engine->models().converter.output_template;
  if (static_cast<std::size_t>(set.count()) != result.annotations.size()) return false;
  for (std::int32_t a = 0; a < set.count(); ++a) {
    const std::vector<cv::Point2f>& points = result.annotations[static_cast<std::size_t>(a)].points;
    if (static_cast<std::size_t>(set[a].count()) != points.size()) return false;
    for (std::int32_t k = 0; k < set[a].count(); ++k) {
      const cv::Point2f& p = points[static_cast<std::size_t>(k)];
      // Pixels from the top-left become fractions with y counted from the bottom. In a picture 200
      // wide and 100 high, (50, 25) becomes (0.25, 0.75).
      set[a][k] = RK_Vector2D(p.x / static_cast<float>(cols), 1.0f - p.y / static_cast<float>(rows));
    }
  }
  return true;
}

// Fills the error members first and the pose last, so a face whose pose cannot be found still
// keeps its point and eye errors.
void LandmarkEvaluation::MeasureFit(const FineDetailResult& result, const HandFace& face, int rows, int cols,
                                    FaceEvaluation& e) {
  double sum = 0.0;
  cv::Point2d offset(0.0, 0.0);
  for (int i = 0; i < kIbugPoints; ++i) {
    const cv::Point2f fitted = FittedPoint(result, i), hand = AsExported(face.points[static_cast<std::size_t>(i)]);
    sum += Distance(fitted, hand);
    // The offset keeps its sign while the distance does not: misses of 3 pixels to the right and 3
    // to the left average to an error of 3 but an offset of 0.
    offset += cv::Point2d(fitted - hand);
  }
  const double normaliser = OuterEyeDistance(face.points);
  e.points68 = sum / kIbugPoints / normaliser;
  e.offset_x = offset.x / kIbugPoints / normaliser;
  e.offset_y = offset.y / kIbugPoints / normaliser;
  const cv::Point2f right = AsExported(EyeCentre(face.points, 36)), left = AsExported(EyeCentre(face.points, 42));
  // Two normalisers are in use from here on: the distance between the eye centres, and the longer
  // one between the outer eye corners.
  const double eye_distance = Distance(right, left);
  e.right_eye = Distance(result.right_eye, right) / eye_distance;
  e.left_eye = Distance(result.left_eye, left) / eye_distance;
  // Kept in pixels, because it is divided by each of the two normalisers below.
  const double worse_six_point = std::max(Distance(FittedEyeCentre(result, 36), right),
                                          Distance(FittedEyeCentre(result, 42), left));
  e.worse_six_point_eye = worse_six_point / eye_distance;
  // Multiplying by the eye distance brings the error back to pixels before the other division.
  // With an eye distance of 100 and an outer distance of 140, an error of 0.07 is 7 pixels and
  // becomes 0.05.
  e.worse_eye_outer = std::max(e.right_eye, e.left_eye) * eye_distance / normaliser;
  e.worse_six_point_eye_outer = worse_six_point / normaliser;

  DataFileModels models = m_engine->models();
  RK_AnnoModel2D set;
  RK_Vector3D angles;
  // Either failure leaves `posed` false, which keeps the face out of the yaw comparison.
  if (!OutputSet(result, rows, cols, set) ||
      !PositAngles(models.converter, OutputModelFromPixels(face.points, 1, 1), angles)) {
    return;
  }
  const RK_Vector2D s(static_cast<float>(cols), static_cast<float>(rows));
  const std::uint32_t index = models.pose_set.lifter.PoseIndex(s, set);
  // The index selects a row of the rotations, so one at or past their count means there is no pose
  // to compare.
  if (index >= static_cast<std::uint32_t>(models.pose_set.lifter.rotations.count())) return;
  e.posed = true;
  e.pose_yaw = models.pose_set.lifter.rotations[static_cast<std::int32_t>(index)].y;
  e.posit_yaw = angles.y;
}

FaceEvaluation LandmarkEvaluation::Measure(LibraryFineDetail& library, const HandFace& face) {
  FaceEvaluation e;
  e.name = std::filesystem::path(face.picture).filename().string();
  // Searching backwards from position 0 can match only at the start of the name: "afw_1.jpg"
  // passes, "my_afw_1.jpg" does not.
  e.afw = e.name.rfind("afw_", 0) == 0;
  const cv::Mat bgr = cv::imread(face.picture, cv::IMREAD_COLOR);
  if (bgr.empty()) {
    // The record is still returned, so the caller's list keeps one entry per photograph.
    // DescribeEvaluation counts it as unreadable and leaves it out of the shares.
    e.readable = false;
    return e;
  }
  // This search and the one inside the library are independent. Both answers are stored so that
  // DescribeEvaluation can count where they differ.
  e.head = EngineHead(m_engine->models().head_cascade, bgr, face.points);
  const FineDetailResult result = library.process(bgr);
  e.library_head = result.head;
  e.code = result.code;
  if (result.code == 1 && result.annotations.size() > 0) MeasureFit(result, face, bgr.rows, bgr.cols, e);
  return e;
}

void LandmarkEvaluation::MeasureFacefree(LibraryFineDetail& library, const std::string& picture,
                                         FacefreeCounts& counts) {
  const cv::Mat bgr = cv::imread(picture, cv::IMREAD_COLOR);
  // A picture that cannot be read is not counted at all, so it changes none of the shares.
  if (bgr.empty()) return;
  // The counts add up over calls, so one FacefreeCounts belongs to one setting of the smallest
  // head. Its `minprop` is not applied here, only printed later.
  ++counts.pictures;
  const FineDetailResult result = library.process(bgr);
  if (result.head) ++counts.heads;
  if (result.code == 1) ++counts.accepted;
}

// --- the figures --------------------------------------------------------------

namespace {

// Takes doubles only, so counts are cast and printed with %.0f. Arguments the format does not use
// are ignored, which lets the defaults stand in for them. The text is cut at 255 characters.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

double Share(std::size_t count, std::size_t total) {
  // An empty total gives 0 instead of a division by zero.
  return total ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
}

// The fitted faces' errors, and the count of faces they are a share of.
struct ErrorSet {
  // Entry k of each vector belongs to the same fitted face, except in `yaw_gap`, which skips faces
  // without a pose and can be shorter.
  std::vector<double> points68, worse_eye, worse_six_point_eye, worse_eye_outer, worse_six_point_eye_outer, yaw_gap,
      offset_x, offset_y;
};

ErrorSet ErrorsOf(const std::vector<const FaceEvaluation*>& faces) {
  ErrorSet set;
  for (const FaceEvaluation* f : faces) {
    // Without a fit the errors are still at their initial 0 and would pull the means down.
    if (f->code != 1) continue;
    set.points68.push_back(f->points68);
    set.worse_eye.push_back(std::max(f->right_eye, f->left_eye));
    set.worse_six_point_eye.push_back(f->worse_six_point_eye);
    set.worse_eye_outer.push_back(f->worse_eye_outer);
    set.worse_six_point_eye_outer.push_back(f->worse_six_point_eye_outer);
    set.offset_x.push_back(f->offset_x);
    set.offset_y.push_back(f->offset_y);
    if (f->posed) set.yaw_gap.push_back(std::fabs(static_cast<double>(f->pose_yaw - f->posit_yaw)));
  }
  return set;
}

// A share over the fitted faces, and over `all` faces counting a face
// without a fit as a miss.
std::string ShareLine(const char* what, const std::vector<double>& values, double limit, std::size_t all,
                      double target) {
  const double fitted = ShareAtMost(values, limit);
  // Turns the share back into a count, with rounding to absorb floating-point error. If 90% of 80
  // values are within the limit, that is 72 faces, or 72% when `all` is 100.
  const double overall = Share(static_cast<std::size_t>(std::lround(fitted * static_cast<double>(values.size()))), all);
  return std::string(what) + Format(": %.1f%% of fitted faces (target %.0f%%: ", 100.0 * fitted, 100.0 * target) +
         Verdict(fitted >= target) + Format("); %.1f%% of all faces\n", 100.0 * overall);
}

std::string ErrorLines(const char* group, const std::vector<const FaceEvaluation*>& faces) {
  const ErrorSet e = ErrorsOf(faces);
  // Formats on its own because Format takes neither the group's name nor a size_t.
  char text[256];
  std::snprintf(text, sizeof text, "  %s: %zu faces fitted, mean %.4f, median %.4f, 95%% within %.4f, within 0.08: %.1f%%\n",
                group, e.points68.size(), Mean(e.points68), QuantileOf(e.points68, 0.5), QuantileOf(e.points68, 0.95),
                100.0 * ShareAtMost(e.points68, 0.08));
  return text;
}

}  // namespace

// Sorts the readable faces by what the head search found, then prints the figures. The records are
// only pointed to, so `faces` must stay unchanged while the text is built.
std::string DescribeEvaluation(const std::vector<FaceEvaluation>& faces, const std::vector<FacefreeCounts>& facefree) {
  std::vector<const FaceEvaluation*> readable, found, helen, afw;
  std::size_t other = 0, disagree = 0, returned = 0;
  for (const FaceEvaluation& f : faces) {
    if (!f.readable) continue;
    readable.push_back(&f);
    if (f.library_head != (f.head != HeadFound::kNone)) ++disagree;
    if (f.head == HeadFound::kOther) ++other;
    // From here on only faces whose own head was found are counted, so a fit placed on another
    // head adds nothing to the error figures.
    if (f.head != HeadFound::kThisFace) continue;
    found.push_back(&f);
    (f.afw ? afw : helen).push_back(&f);
    if (f.code == 1) ++returned;
  }
  // Unlike `returned`, this also counts results of 1 where the in-process search found no head or
  // another one.
  std::size_t returned_all = 0;
  for (const FaceEvaluation* f : readable) returned_all += f->code == 1 ? 1 : 0;
  const std::size_t all = readable.size();
  std::string text = Format("faces %.0f (unreadable %.0f): head on the face %.0f (%.1f%%)", static_cast<double>(all),
                            static_cast<double>(faces.size() - all), static_cast<double>(found.size()),
                            100.0 * Share(found.size(), all));
  // The faces with no head are what remains: of 100 readable, 90 on the face and 4 on another
  // leave 6.
  text += Format(", on another face %.0f, none %.0f; exports and in-process head search disagree on %.0f\n",
                 static_cast<double>(other), static_cast<double>(all - found.size() - other),
                 static_cast<double>(disagree));
  text += "Over the faces whose head was found (the overall figure, over all faces, after the semicolon):\n";
  text += Format("fine detail returns 1: %.1f%% (target 97%%: ", 100.0 * Share(returned, found.size())) +
          Verdict(Share(returned, found.size()) >= 0.97) +
          Format("); %.1f%% of all faces\n", 100.0 * Share(returned_all, all));
  const ErrorSet e = ErrorsOf(found);
  // The test for an empty list keeps the target from being reported as met when no face was
  // fitted.
  text += Format("68-point error: mean %.4f (target 0.045: ", Mean(e.points68)) +
          Verdict(!e.points68.empty() && Mean(e.points68) <= 0.045) + ")\n";
  text += ErrorLines("Helen", helen) + ErrorLines("AFW", afw);
  text += Format("  mean offset of the fitted shape (x right, y down): (%+.4f, %+.4f), median (%+.4f, %+.4f)\n",
                 Mean(e.offset_x), Mean(e.offset_y), QuantileOf(e.offset_x, 0.5), QuantileOf(e.offset_y, 0.5));
  text += ShareLine("68-point error within 0.08", e.points68, 0.08, all, 0.95);
  text += ShareLine("both eye centres within 0.05", e.worse_eye, 0.05, all, 0.90);
  text += ShareLine("worse eye centre within 0.10", e.worse_eye, 0.10, all, 0.98);
  text += ShareLine("  six fitted eye points' means, both within 0.05", e.worse_six_point_eye, 0.05, all, 0.90);
  text += ShareLine("  six fitted eye points' means, worse within 0.10", e.worse_six_point_eye, 0.10, all, 0.98);
  text += "  the same eye errors over the outer-eye-corner distance (the 68-point error's normaliser):\n";
  text += ShareLine("    both eye centres within 0.05", e.worse_eye_outer, 0.05, all, 0.90);
  text += ShareLine("    worse eye centre within 0.10", e.worse_eye_outer, 0.10, all, 0.98);
  text += ShareLine("    six fitted eye points' means, both within 0.05", e.worse_six_point_eye_outer, 0.05, all, 0.90);
  text += ShareLine("pose index yaw within 10 degrees of POSIT's", e.yaw_gap, 10.0, all, 0.90);
  text += Format("  (POSIT found angles on %.0f of %.0f fitted faces)\n", static_cast<double>(e.yaw_gap.size()),
                 static_cast<double>(e.points68.size()));
  for (const FacefreeCounts& f : facefree) {
    // With 500 heads and 4 accepted, 496 are rejected: 99.2%, which meets the target. With no
    // heads the share is 0, and the verdict below counts that as met.
    const double rejected = Share(static_cast<std::size_t>(f.heads - f.accepted), static_cast<std::size_t>(f.heads));
    text += Format("face-free photographs %.0f searched from heads of %.2f of the height: the head cascade fires on "
                   "%.0f, the head check rejects %.2f%% of those (target 99%%: ",
                   f.pictures, f.minprop, f.heads, 100.0 * rejected) +
            Verdict(f.heads == 0 || rejected >= 0.99) + ")\n";
  }
  return text;
}

std::string DescribePerFace(const std::vector<FaceEvaluation>& faces) {
  // Indexed by the value of HeadFound, so the order must follow the enum's.
  static const char* const kHead[] = {"none", "other", "face"};
  std::string text =
      "face,head,result,error68,right_eye,left_eye,worse_six_point_eye,offset_x,offset_y,pose_yaw,posit_yaw\n";
  for (const FaceEvaluation& f : faces) {
    text += f.name + "," + (f.readable ? kHead[static_cast<int>(f.head)] : "unreadable") + "," + std::to_string(f.code);
    if (f.code == 1) {
      text += Format(",%.4f,%.4f,%.4f,%.4f", f.points68, f.right_eye, f.left_eye, f.worse_six_point_eye) +
              Format(",%.4f,%.4f", f.offset_x, f.offset_y);
    } else {
      // One comma for each of the six error columns, so that every row keeps the header's eleven
      // columns. The yaw columns below are left empty in the same way.
      text += ",,,,,,";
    }
    if (f.posed) text += Format(",%.1f,%.1f", f.pose_yaw, f.posit_yaw);
    else text += ",,";
    text += "\n";
  }
  return text;
}
