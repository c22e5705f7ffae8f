/*
 * Measures how well the built models serve given shapes and pictures. One group of functions
 * averages errors or agreement over output-layout shapes, leaving out those that a model or the
 * converter refuses. The other runs the head check and adds its outcomes to a tally: CheckHeadOf
 * handles one model in one working picture, and the two drivers feed it either hand annotations or
 * a frontal template placed in random windows. The estimator, mesh, finder and cascade are passed
 * by reference and reused from one shape or picture to the next.
 */
#include "tools/model_pack/PackFigures.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "core/RK_NBox.h"
#include "core/RK_Transform2D.h"
#include "core/rotation_angles.h"
#include "detect/cascade_detection.h"
#include "fit/RK_StatModel.h"
#include "pose/head_warp.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/MeanFace3D.h"
#include "tools/trainer/Progress.h"
#include "tools/trainer/FaceData.h"

namespace {

// The flat index of the x of point `point` of annotation `label`.
std::int32_t FlatIndex(const RK_AnnoModel2D& model, const char* label, std::int32_t point) {
  std::int32_t index = 0;
  for (std::int32_t a = 0; a < model.count(); ++a) {
    // Unused annotations take no room in the flat vector, so they must not advance the index. With
    // five used points ahead of the label, its point 2 has its x at 2 * 5 + 2 * 2 = 14. A label
    // not found among the used annotations gives -1.
    if (!model[a].used) continue;
    if (model[a].label == label) return index + 2 * point;
    index += 2 * model[a].count();
  }
  return -1;
}

double MeanPointError(const RK_Vector& a, const RK_Vector& b) {
  double sum = 0;
  for (std::int32_t i = 0; i + 1 < a.length(); i += 2) sum += std::hypot(a[i] - b[i], a[i + 1] - b[i + 1]);
  return sum / (a.length() / 2);
}

// `model` (normalised in a frame of `frame_size`) placed in the square
// window of side `side` at (x, y) of a w x h picture (pixels, y down).
RK_AnnoModel2D PlacedInWindow(RK_AnnoModel2D model, float x, float y, float side, int w, int h) {
  for (std::int32_t a = 0; a < model.count(); ++a) {
    for (std::int32_t p = 0; p < model[a].count(); ++p) {
      RK_Vector2D& q = model[a][p];
      // The model has y up while the window is given with y down, so y is flipped on the way in
      // and again on the way out. In a picture 300 high, with a window at y = 50 of side 100, a
      // model y of 1 gives row 50 and so 1 - 50 / 300, about 0.833; a model y of 0 gives row 150
      // and so 0.5.
      q = RK_Vector2D((x + q.x * side) / static_cast<float>(w), 1.0f - (y + (1.0f - q.y) * side) / static_cast<float>(h));
    }
  }
  return model;
}

}  // namespace

bool PositAngles(RK_AnnoConverter& converter, const RK_AnnoModel2D& shape, RK_Vector3D& angles) {
  RK_AnnoModel2D reduced = shape;
  if (!reduced.reduce_to_face_x()) return false;
  RK_List<RK_Vector2D> points;
  reduced.collect(RK_Vector2D(1, 1), points, true);
  RK_Vector2D centroid(0, 0);
  for (std::int32_t i = 0; i < points.count(); ++i) centroid = centroid + points[i];
  centroid = centroid * (1.0f / static_cast<float>(points.count()));
  RK_Array<RK_Vector2D> centred;
  // The bounds are inclusive, so this makes room for exactly count() points. They are centred
  // because the estimator's model points are held about their centroid too.
  centred.resize(0, points.count() - 1);
  for (std::int32_t i = 0; i < points.count(); ++i) centred[i] = points[i] + centroid * -1.0f;
  // The rotation is read only after Estimate has succeeded; the short circuit keeps a refused
  // shape from yielding angles of an earlier one.
  return converter.pose_estimator.Estimate(centred) &&
         AnglesFromMatrix(converter.pose_estimator.m_rotation, angles, false);
}

double ReconstructionError(const RK_ShapeModel2D& model, const std::vector<RK_AnnoModel2D>& shapes) {
  const RK_StatModel* stat = model.StatModel();
  // The indices come from the template, whose used annotations define the order of the flat
  // vectors.
  const std::int32_t right = FlatIndex(model.Template(), "RIGHT EYE", 0);
  const std::int32_t left = FlatIndex(model.Template(), "LEFT EYE", 0);
  double sum = 0;
  int counted = 0;
  for (const RK_AnnoModel2D& shape : shapes) {
    const RK_Vector x = AlignedTo(FrameFlat(shape), model.mean_shape);
    RK_Vector b, back;
    if (!stat || !stat->Project(x, b) || !stat->BackProject(b, back)) continue;
    // The eye distance is taken from the aligned shape, in the same scale as the point error, so
    // the ratio does not depend on the size of the face. A mean error of 2 at an eye distance of
    // 100 adds 0.02.
    const double eyes = std::hypot(x[left] - x[right], x[left + 1] - x[right + 1]);
    sum += MeanPointError(x, back) / eyes;
    ++counted;
  }
  // Zero also comes back when no shape could be counted.
  return counted ? sum / counted : 0.0;
}

bool HasCoincidentReducedPoints(const RK_AnnoModel2D& shape, float distance) {
  RK_AnnoModel2D reduced = shape;
  RK_List<RK_Vector2D> points;
  // A shape that cannot be reduced is reported as having no coincident points.
  if (!reduced.reduce_to_face_x()) return false;
  reduced.collect(RK_Vector2D(1, 1), points, true);
  for (std::int32_t i = 0; i < points.count(); ++i) {
    for (std::int32_t j = i + 1; j < points.count(); ++j) {
      if (std::hypot(points[i].x - points[j].x, points[i].y - points[j].y) < distance) return true;
    }
  }
  return false;
}

double ConversionError(RK_AnnoConverter& converter, const std::vector<RK_AnnoModel2D>& shapes) {
  double sum = 0;
  int counted = 0;
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_AnnoModel2D converted = shape;
    // The copy is first cut down to the reduced points and then expanded in place, so the
    // comparison below is between the untouched shape and what the converter made of it.
    if (!converted.reduce_to_face_x() || !converter.Convert(RK_Vector2D(1, 1), converted)) continue;
    // Points 36 and 45 are the outer eye corners; their distance turns the error into a fraction
    // of the face's own size.
    const RK_Vector2D right = shape[SlotOfIbug(36).annotation][SlotOfIbug(36).point];
    const RK_Vector2D left = shape[SlotOfIbug(45).annotation][SlotOfIbug(45).point];
    double error = 0;
    for (int i = 0; i < kIbugPoints; ++i) {
      const LayoutSlot slot = SlotOfIbug(i);
      const RK_Vector2D a = shape[slot.annotation][slot.point], b = converted[slot.annotation][slot.point];
      error += std::hypot(a.x - b.x, a.y - b.y);
    }
    sum += error / kIbugPoints / std::hypot(left.x - right.x, left.y - right.y);
    ++counted;
  }
  return counted ? sum / counted : 0.0;
}

double YawAgreement(RK_AnnoConverter& converter, const RK_PoseLifter& lifter, const std::vector<RK_AnnoModel2D>& shapes,
                    float degrees) {
  int agree = 0, counted = 0;
  for (const RK_AnnoModel2D& shape : shapes) {
    RK_Vector3D angles;
    if (!PositAngles(converter, shape, angles)) continue;
    RK_AnnoModel2D converted = shape;
    if (!converted.reduce_to_face_x() || !converter.Convert(RK_Vector2D(1, 1), converted)) continue;
    const std::uint32_t index = lifter.PoseIndex(RK_Vector2D(1, 1), converted);
    ++counted;
    // Shapes refused by either step above are in neither count, so the result is a share of the
    // comparable shapes: 8 agreeing out of 10 gives 0.8. A difference of exactly the limit agrees.
    if (std::fabs(lifter.rotations[static_cast<std::int32_t>(index)].y - angles.y) <= degrees) ++agree;
  }
  return counted ? static_cast<double>(agree) / counted : 0.0;
}

RK_Array2D<unsigned char> WorkingGrey(const std::string& path) {
  const cv::Mat grey = ReadGreyPicture(path);
  RK_Array2D<unsigned char> working;
  if (grey.empty()) return working;
  working.resize(0, grey.rows - 1, 0, grey.cols - 1);
  for (int r = 0; r < grey.rows; ++r) {
    // File rows run from the top, working rows from the bottom: in a picture of 480 rows, file row
    // 0 becomes working row 479.
    for (int c = 0; c < grey.cols; ++c) working[grey.rows - 1 - r][c] = grey.at<unsigned char>(r, c);
  }
  return working;
}

void CheckHeadOf(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder, RK_CascadeClassifier& verify,
                 const RK_Array2D<unsigned char>& working, RK_AnnoModel2D model,
                 RK_Array2D<unsigned char>& canonical, HeadCheckTally& tally) {
  ++tally.tried;
  const RK_Vector2D size(static_cast<float>(working.cols()), static_cast<float>(working.rows()));
  const std::uint32_t index = lifter.PoseIndex(size, model);
  const RK_Vector3D rotation = -lifter.rotations[static_cast<std::int32_t>(index)];
  // A failed warp counts as tried but not as warped, and neither check is run.
  if (!WarpHead(mesh, working, model, rotation, canonical)) return;
  ++tally.warped;
  RK_NBox box;
  // The search gets a copy, so CheckHead and the caller see the canonical image as the warp left
  // it.
  RK_Array2D<unsigned char> searched = canonical;
  const bool cascade = detect_grey(searched, verify, box, 0.001f, 0.001f, 0.999f, 0.999f, 1.15f, 1, 0.45f, 0.999f) > 0;
  if (cascade) {
    ++tally.cascade_alone;
    // Only a sum is kept; the mean height comes from dividing it by cascade_alone.
    tally.box_heights += box.size.y;
  }
  // The cascade's answer is tallied under `cascade` only when CheckHead refuses, so accepted()
  // counts no head twice. A head that both accept adds to `neural` and `cascade_alone` but not to
  // `cascade`.
  if (finder.CheckHead(canonical)) {
    ++tally.neural;
  } else if (cascade) {
    ++tally.cascade;
  }
}

HeadCheckTally CheckHandFaces(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder,
                              RK_CascadeClassifier& verify, const std::vector<HandFace>& faces) {
  HeadCheckTally tally;
  Progress progress("head check on hand-annotated faces", faces.size());
  RK_Array2D<unsigned char> canonical;
  for (const HandFace& face : faces) {
    const RK_Array2D<unsigned char> working = WorkingGrey(face.picture);
    // A picture that cannot be read moves the progress on but does not count as tried.
    if (!working.empty()) {
      const RK_AnnoModel2D model = OutputModelFromPixels(face.points, working.cols(), working.rows());
      CheckHeadOf(mesh, lifter, finder, verify, working, model, canonical, tally);
    }
    progress.advance();
  }
  progress.finish();
  return tally;
}

HeadCheckTally CheckFacefreeWindows(RK_AutoMesh& mesh, const RK_PoseLifter& lifter, XFaceFinder& finder,
                                    RK_CascadeClassifier& verify, const RK_AnnoModel2D& frontal,
                                    const std::vector<std::string>& pictures, int windows_per_picture, unsigned seed) {
  HeadCheckTally tally;
  // One generator serves all the pictures in turn, so the windows of a picture depend on the seed
  // and on the pictures before it; an unreadable one draws no numbers.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Progress progress("head check on face-free windows", pictures.size());
  RK_Array2D<unsigned char> canonical;
  for (const std::string& picture : pictures) {
    const RK_Array2D<unsigned char> working = WorkingGrey(picture);
    const int w = working.cols(), h = working.rows();
    for (int k = 0; k < windows_per_picture && !working.empty(); ++k) {
      // For a shorter side of 300 pixels the window side runs from 100 up to 200.
      const float side = static_cast<float>(std::min(w, h)) * (1.0f + unit(random)) / 3.0f;
      // Scaling by the room left beside the window keeps it wholly inside the picture.
      const float x = unit(random) * (static_cast<float>(w) - side), y = unit(random) * (static_cast<float>(h) - side);
      CheckHeadOf(mesh, lifter, finder, verify, working, PlacedInWindow(frontal, x, y, side, w, h), canonical, tally);
    }
    progress.advance();
  }
  progress.finish();
  return tally;
}
