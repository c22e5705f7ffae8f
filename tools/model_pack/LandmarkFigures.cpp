/*
 * Fits each annotated face step by step with the fitting classes themselves and compares the shape
 * with the hand points. FitOne takes one photograph through head search, refinement, scoring and
 * conversion and reports how far it came. MeasureFits tallies those outcomes and keeps errors for
 * fitted faces only, so the means DescribeFigures prints leave out the missed ones. The shape
 * changes layout on the way: the reduced errors must be taken before the conversion, the 68-point
 * and eye errors after it.
 */
#include "tools/model_pack/LandmarkFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include <opencv2/imgcodecs.hpp>

#include "image/grey_image.h"
#include "tools/model_pack/LandmarkStarts.h"
#include "tools/model_pack/RegressorCascadeTrainer.h"
#include "tools/model_pack/Statistics.h"
#include "tools/writers/photo_sources.h"

namespace {

// Positions are fractions of the picture, so each axis is scaled by its own size before the length
// is taken. In a picture of 200 x 100, differences of 0.03 and 0.08 are 6 and 8 pixels, a distance
// of 10.
double Distance(const RK_Vector2D& a, const RK_Vector2D& b, const RK_Vector2D& s) {
  return std::hypot(static_cast<double>(a.x - b.x) * s.x, static_cast<double>(a.y - b.y) * s.y);
}

// Eye errors of the output set `fitted` against the hand output set `truth`.
void EyeErrors(const RK_AnnoModel2D& fitted, const RK_AnnoModel2D& truth, const RK_Vector2D& s, FaceFit& fit) {
  const int r = truth.find("RIGHT EYE"), l = truth.find("LEFT EYE");
  // Looked up by name in each set, so the two need not hold the eyes at the same index.
  const int fr = fitted.find("RIGHT EYE"), fl = fitted.find("LEFT EYE");
  if (r < 0 || l < 0 || fr < 0 || fl < 0) return;
  const RK_Vector2D tr = truth[r].centre(), tl = truth[l].centre();
  const double iod = Distance(tr, tl, s);
  fit.right_eye = Distance(fitted[fr].centre(), tr, s) / iod;
  fit.left_eye = Distance(fitted[fl].centre(), tl, s) / iod;
}

// The 68-point error and mean offset, over the outer-eye distance.
void Errors68(const RK_AnnoModel2D& fitted, const Ibug68& points, const RK_Vector2D& s, FaceFit& fit) {
  double sum = 0.0, across = 0.0, down = 0.0;
  for (int i = 0; i < kIbugPoints; ++i) {
    const LayoutSlot slot = SlotOfIbug(i);
    const RK_Vector2D p = fitted[slot.annotation][slot.point];
    const RK_Vector2D hand = Normalised(points[static_cast<std::size_t>(i)], static_cast<int>(s.x), static_cast<int>(s.y));
    sum += Distance(p, hand, s);
    across += static_cast<double>(p.x - hand.x) * s.x;
    // Subtracted because y runs upwards in the sets while the offset counts downwards. A fitted
    // 0.40 against a hand 0.45 in a picture 100 high adds 5 pixels down.
    down -= static_cast<double>(p.y - hand.y) * s.y;
  }
  // Includes the number of points, so one division gives both the mean and the scaling.
  const double normaliser = kIbugPoints * static_cast<double>(OuterEyeDistance(points));
  fit.points68 = sum / normaliser;
  fit.offset_x = across / normaliser;
  fit.offset_y = down / normaliser;
}

// How far a face came. Only kFitted means that the FaceFit is complete.
enum class Step { kFitted, kUnreadable, kNoHead, kWrongHead };

Step FitOne(const HandFace& hand, RK_CascadeClassifier& head, RK_RegressorCascade& cascade, RK_FitErrorModel& fit_error,
            RK_AnnoConverter& converter, FaceFit& fit) {
  const cv::Mat bgr = cv::imread(hand.picture, cv::IMREAD_COLOR);
  RK_Vector truth;
  // The outcome kUnreadable also covers points that cannot be reduced and, further down, a shape
  // that cannot be converted.
  if (bgr.empty() || !ReducedTruth(hand.points, bgr.cols, bgr.rows, truth)) return Step::kUnreadable;
  const RK_Image image = rk_engine_image(bgr);
  RK_NBox box;
  if (!FindHead(head, image, box)) return Step::kNoHead;
  // A box on another head would start the fit in the wrong place, and its error would say nothing
  // about the fitter.
  if (!BoxHoldsEyes(box, hand.points, bgr.cols, bgr.rows)) return Step::kWrongHead;
  RK_Array2D<unsigned char> grey;
  ToGrey(image, grey);
  const RK_Vector2D s(static_cast<float>(bgr.cols), static_cast<float>(bgr.rows));
  RK_AnnoModel2D shape = StartShape(cascade, s, eye_guesses(box));
  const float normaliser = OuterEyeDistance(hand.points);
  RK_Vector flat;
  int passes = 0;
  RefinePasses(cascade.stage_count(), [&](std::uint32_t first) {
    cascade.Refine(grey, shape, false, first);
    // The lambda runs once per pass, and only the first call goes on to record an error. The count
    // is raised in every call.
    if (passes++ > 0) return;
    shape.flatten(s, flat, true, -1);
    fit.reduced_first_pass = ShapeError(flat, truth, normaliser);
  });
  // Scored on the reduced shape the cascade has just fitted, so it must come before Convert
  // replaces that shape with the output set.
  fit.fit_error = std::fabs(fit_error.FitError(grey, shape));
  shape.flatten(s, flat, true, -1);
  fit.reduced = ShapeError(flat, truth, normaliser);
  if (!converter.Convert(s, shape)) return Step::kUnreadable;
  Errors68(shape, hand.points, s, fit);
  EyeErrors(shape, OutputModelFromPixels(hand.points, bgr.cols, bgr.rows), s, fit);
  fit.afw = std::filesystem::path(hand.picture).filename().string().rfind("afw_", 0) == 0;
  return Step::kFitted;
}

// Each value's position in ascending order, from 0: {0.3, 0.1, 0.2} gives {2, 0, 1}. Equal values
// get successive ranks in input order, not a shared one.
std::vector<double> Ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> ranks(v.size());
  for (std::size_t i = 0; i < order.size(); ++i) ranks[order[i]] = static_cast<double>(i);
  return ranks;
}

// The ordinary correlation taken on ranks, so it measures whether the two lists order the faces
// alike, whatever their scales. Both must have the same length, with entry i for the same face.
double RankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::vector<double> ra = Ranks(a), rb = Ranks(b);
  const double ma = Mean(ra), mb = Mean(rb);
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    sab += (ra[i] - ma) * (rb[i] - mb);
    saa += (ra[i] - ma) * (ra[i] - ma);
    sbb += (rb[i] - mb) * (rb[i] - mb);
  }
  // With fewer than two faces the ranks have no spread, and the result is 0 instead of a division
  // by zero.
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// For doubles only, so counts are printed with %.0f. The text is cut at 199 characters.
std::string Line(const char* format, double a, double b = 0.0, double c = 0.0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

FitFigures MeasureFits(const std::vector<HandFace>& faces, RK_CascadeClassifier& head, RK_RegressorCascade& cascade,
                       RK_FitErrorModel& fit_error, RK_AnnoConverter& converter, Progress* progress) {
  FitFigures figures;
  for (const HandFace& hand : faces) {
    // Every picture ends in exactly one Step, so this equals the number of fits plus the three
    // counts of misses.
    ++figures.pictures;
    FaceFit fit;
    const Step step = FitOne(hand, head, cascade, fit_error, converter, fit);
    if (step == Step::kFitted) figures.fits.push_back(fit);
    if (step == Step::kUnreadable) ++figures.unreadable;
    if (step == Step::kNoHead) ++figures.no_head;
    if (step == Step::kWrongHead) ++figures.wrong_head;
    // Advances for missed faces too, so the progress reaches the number of faces. A null pointer
    // turns it off.
    if (progress) progress->advance();
  }
  return figures;
}

std::string DescribeFigures(const FitFigures& figures) {
  std::vector<double> all, helen, afw, reduced, first_pass, worse_eye, scores, across, down;
  for (const FaceFit& f : figures.fits) {
    all.push_back(f.points68);
    across.push_back(f.offset_x);
    down.push_back(f.offset_y);
    (f.afw ? afw : helen).push_back(f.points68);
    reduced.push_back(f.reduced);
    first_pass.push_back(f.reduced_first_pass);
    // Both eyes are within a limit exactly when the worse one is, so this one list serves both eye
    // shares.
    worse_eye.push_back(std::max(f.right_eye, f.left_eye));
    scores.push_back(f.fit_error);
  }
  std::string text = Line("pictures %.0f: fitted %.0f, no head %.0f", figures.pictures, static_cast<double>(all.size()),
                          figures.no_head);
  text += Line(", wrong head %.0f, unreadable %.0f\n", figures.wrong_head, figures.unreadable);
  text += Line("68-point error: mean %.4f, 95%% within %.4f, share within 0.08 %.3f\n", Mean(all), QuantileOf(all, 0.95),
               ShareAtMost(all, 0.08));
  text += Line("  Helen: mean %.4f, 95%% within %.4f (%.0f faces)\n", Mean(helen), QuantileOf(helen, 0.95),
               static_cast<double>(helen.size()));
  text += Line("  AFW:   mean %.4f, 95%% within %.4f (%.0f faces)\n", Mean(afw), QuantileOf(afw, 0.95),
               static_cast<double>(afw.size()));
  text += Line("  mean offset (x right, y down): (%+.4f, %+.4f)\n", Mean(across), Mean(down));
  text += Line("eyes: both within 0.05 %.3f, worse within 0.10 %.3f\n", ShareAtMost(worse_eye, 0.05),
               ShareAtMost(worse_eye, 0.10));
  text += Line("reduced-point error: mean %.4f after the first pass, %.4f after all four\n", Mean(first_pass),
               Mean(reduced));
  text += Line("fit error vs 68-point error: rank correlation %.3f\n", RankCorrelation(scores, all));
  return text;
}
