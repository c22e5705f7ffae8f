/*
 * Builds test material from annotated faces and face-free pictures and counts how a finder does on
 * it. Eye figures start from a scene: a scaled photograph laid over a background, with the true
 * eye positions carried through the same mapping; the located eyes are then tallied against them.
 * Head-check figures come from 80 x 80 grey crops, and false-face figures from searches of whole
 * pictures. Random draws come from streams derived from the caller's seed plus a face's path or a
 * picture's index, so one item's draws do not depend on how many another item used.
 */
#include "tools/trainer/Validation.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/RK_Array2D.h"
#include "core/rk_round.h"
#include "detect/RK_FaceLoc.h"
#include "tools/trainer/FaceGeometry.h"
#include "tools/trainer/GreyPyramid.h"
#include "tools/trainer/TrainRandom.h"
#include "tools/trainer/WindowSampler.h"

namespace {

constexpr int kSceneWidth = 640, kSceneHeight = 480;
constexpr double kSmallestEyes = 40, kLargestEyes = 100;
constexpr int kFade = 8;           // pixels over which a placed picture's edges fade out
constexpr int kCropSide = 80;      // canonical and face-free crops
constexpr int kSmallestHead = 77;  // the head cascade's window

// Folds the bytes in one by one, wrapping modulo 2^64. Written out rather than left to std::hash,
// whose values may differ between libraries, since the result picks a face's random stream.
std::uint64_t text_hash(const std::string& text) {
  std::uint64_t h = 0xCBF29CE484222325ULL;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ULL;
  return h;
}

// Lays `picture` over `canvas` with its top-left at (x, y), fading its edges.
void lay_over(const cv::Mat& picture, int x, int y, cv::Mat& canvas) {
  for (int r = 0; r < picture.rows; ++r) {
    const int cr = y + r;
    if (cr < 0 || cr >= canvas.rows) continue;
    const cv::Vec3b* in = picture.ptr<cv::Vec3b>(r);
    cv::Vec3b* out = canvas.ptr<cv::Vec3b>(cr);
    for (int c = 0; c < picture.cols; ++c) {
      const int cc = x + c;
      if (cc < 0 || cc >= canvas.cols) continue;
      // Distance to the nearest border of the placed picture, not of the canvas: a side cut off by
      // the canvas is not faded there.
      const int edge = std::min(std::min(r, picture.rows - 1 - r), std::min(c, picture.cols - 1 - c));
      // The outermost pixel gets weight 0.5 / 8 = 0.0625, the eighth 0.9375, and from the ninth on
      // the picture covers the canvas fully.
      const double a = std::min(1.0, (edge + 0.5) / kFade);
      for (int k = 0; k < 3; ++k) out[cc][k] = static_cast<unsigned char>(std::lround(a * in[c][k] + (1 - a) * out[cc][k]));
    }
  }
}

}  // namespace

namespace {

constexpr double kHeadEyeShare = 0.33, kHeadEyeDepth = 0.4;

// Places the face of `picture` with its eyes `eye_distance` pixels apart, at
// a place drawn from `random`, over a background drawn from it.
void place_face(const cv::Mat& picture, const AnnotatedFace& face, const std::vector<cv::Mat>& backgrounds,
                double eye_distance, TrainRandom& random, EyeScene& scene) {
  const double factor = eye_distance / face.eye_distance();
  cv::Mat scaled;
  cv::resize(picture, scaled, cv::Size(), factor, factor, factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  // The resized picture has whole pixels, so its real scale can differ from the factor: 101
  // columns at 0.25 become 25, a scale of 0.2475. The eyes must follow the real one.
  const double fx = static_cast<double>(scaled.cols) / picture.cols, fy = static_cast<double>(scaled.rows) / picture.rows;
  // Maps pixel centres, hence the halves: at scale 2, pixel 10 covers 20 and 21 and lands on 20.5.
  auto map = [&](cv::Point2f p) { return cv::Point2d((p.x + 0.5) * fx - 0.5, (p.y + 0.5) * fy - 0.5); };
  const cv::Point2d mid = (map(face.right_eye) + map(face.left_eye)) * 0.5;
  // The eye midpoint falls at 224 to 416 across and 144 to 240 down.
  const cv::Point2d place(random.uniform(0.35, 0.65) * kSceneWidth, random.uniform(0.3, 0.5) * kSceneHeight);
  // Rounded to whole pixels, so that the picture is laid down without resampling; the same whole
  // shift is added to the eyes below, which keeps their fractions exact.
  const int x = static_cast<int>(std::lround(place.x - mid.x)), y = static_cast<int>(std::lround(place.y - mid.y));
  cv::resize(backgrounds[random.below(static_cast<std::uint32_t>(backgrounds.size()))], scene.bgr,
             cv::Size(kSceneWidth, kSceneHeight), 0, 0, cv::INTER_AREA);
  lay_over(scaled, x, y, scene.bgr);
  // Only the address is kept: the face must outlive the scene.
  scene.face = &face;
  scene.head_inside = HeadInsidePicture(face, picture.size());
  scene.right_eye = map(face.right_eye) + cv::Point2d(x, y);
  scene.left_eye = map(face.left_eye) + cv::Point2d(x, y);
}

}  // namespace

// Eyes 33 pixels apart give a side of 100: the picture must reach 50 pixels to either side of the
// eye midpoint, 40 above and 60 below. A box that just touches the border counts as inside.
bool HeadInsidePicture(const AnnotatedFace& face, cv::Size size) {
  const double side = face.eye_distance() / kHeadEyeShare;
  const cv::Point2d mid = (cv::Point2d(face.right_eye) + cv::Point2d(face.left_eye)) * 0.5;
  const cv::Rect2d head(mid.x - 0.5 * side, mid.y - kHeadEyeDepth * side, side, side);
  return head.x >= 0 && head.y >= 0 && head.br().x <= size.width && head.br().y <= size.height;
}

bool MakeEyeScene(const std::string& data_dir, const AnnotatedFace& face, const std::vector<cv::Mat>& backgrounds,
                  std::uint64_t seed, EyeScene& scene) {
  const cv::Mat picture = cv::imread(data_dir + "/" + face.path, cv::IMREAD_COLOR);
  if (picture.empty() || backgrounds.empty()) return false;
  // Derived from the path, not from a position in a list, so a face keeps its scene when other
  // faces are added or removed; two faces with the same path share a stream.
  TrainRandom random(TrainRandom::derive(seed, text_hash(face.path)));
  const double eye_distance = random.log_uniform(kSmallestEyes, kLargestEyes);
  place_face(picture, face, backgrounds, eye_distance, random, scene);
  return true;
}

bool MakeEyeSceneAt(const cv::Mat& picture, const AnnotatedFace& face, const std::vector<cv::Mat>& backgrounds,
                    std::uint64_t seed, double eye_distance, EyeScene& scene) {
  if (picture.empty() || backgrounds.empty()) return false;
  // The fraction of the distance is dropped here: 40.2 and 40.9 draw the same place and
  // background, 41 has a stream of its own.
  TrainRandom random(TrainRandom::derive(seed, text_hash(face.path), static_cast<std::uint64_t>(eye_distance)));
  place_face(picture, face, backgrounds, eye_distance, random, scene);
  return true;
}

// To be called for each face tried, found or not, because share() divides by the faces counted
// here.
void EyeFigures::add(const EyeScene& scene, bool found_eyes, const LocatedEyes& located) {
  ++faces;
  const double d = scene.eye_distance();
  if (located.head) {
    ++heads;
    // Absolute height and smaller y make this independent of which corner is the upper one.
    const double head_height = std::fabs(located.head_top_right.y - located.head_bottom_left.y);
    const double top = std::min(located.head_top_right.y, located.head_bottom_left.y);
    // With the 0.46 of the header, eyes 46 pixels apart mean a face window of 100; in a head box
    // 125 high its share is 0.8.
    face_window_share.push_back(d / (2 * RK_FaceLoc::kEyeSpread) / head_height);
    eye_depth.push_back(((scene.right_eye.y + scene.left_eye.y) / 2 - top) / head_height);
  }
  // Head figures are already recorded at this point; a face without eyes adds no error, so
  // quantiles of the errors describe found faces only.
  if (!found_eyes) return;
  ++found;
  // At 50 pixels between the eyes, misses of 3 and 6 pixels give 0.12, which counts within 0.25
  // but not within 0.10.
  const double error = std::max(cv::norm(located.right_eye - scene.right_eye), cv::norm(located.left_eye - scene.left_eye)) / d;
  errors.push_back(error);
  right_offsets.push_back((located.right_eye - scene.right_eye) / d);
  left_offsets.push_back((located.left_eye - scene.left_eye) / d);
  within_010 += error <= 0.10 ? 1 : 0;
  within_025 += error <= 0.25 ? 1 : 0;
}

// Takes the median of each axis separately, so the result need not be an offset that occurred; it
// is (0, 0) when no eyes were found.
cv::Point2d EyeFigures::median_offset(bool right) const {
  std::vector<double> across, down;
  for (const cv::Point2d& p : right ? right_offsets : left_offsets) {
    across.push_back(p.x);
    down.push_back(p.y);
  }
  return {Quantile(across, 0.5), Quantile(down, 0.5)};
}

namespace {

RK_Array2D<unsigned char> to_array(const cv::Mat& grey) {
  RK_Array2D<unsigned char> a(grey.rows, grey.cols);
  // Copied row by row, since the rows of a cv::Mat may have padding between them.
  for (int r = 0; r < grey.rows; ++r) std::copy(grey.ptr<unsigned char>(r), grey.ptr<unsigned char>(r) + grey.cols, a[r]);
  return a;
}

// The canonical crop of a face: the face frame scaled to `window_share` of the
// crop, centred, eyes level.
bool canonical_crop(const std::string& data_dir, const AnnotatedFace& face, double window_share, cv::Mat& crop) {
  const cv::Mat grey = ReadGreyPicture(data_dir + "/" + face.path);
  if (grey.empty()) return false;
  const GreyPyramid pyramid(grey);
  const double centre = kCropSide / 2.0;
  const Affine2 frame_to_crop = Affine2::similarity_about({kFaceCentre, kFaceCentre},
                                                          window_share * kCropSide / kFaceFrame, 0, {centre, centre});
  // Runs from crop to picture: back from the crop into the face frame, then on to the photograph,
  // so that each crop pixel looks up its source. At a share of 0.6 the frame spans 48 of the 80
  // pixels.
  const Affine2 map = FaceFrameToPicture(face.right_eye, face.left_eye, false).after(frame_to_crop.inverse());
  std::vector<float> values(kCropSide * kCropSide);
  SampleWindow(pyramid, map, kCropSide, kCropSide, values.data());
  crop.create(kCropSide, kCropSide, CV_8UC1);
  for (int k = 0; k < kCropSide * kCropSide; ++k) crop.data[k] = static_cast<unsigned char>(std::lround(values[static_cast<std::size_t>(k)]));
  return true;
}

}  // namespace

std::vector<cv::Mat> CanonicalCrops(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                    double window_share) {
  std::vector<cv::Mat> crops;
  for (const AnnotatedFace* face : faces) {
    // A fresh Mat for each face: copies share their pixels, and create() reuses a buffer of the
    // same size, so a Mat kept across the loop would overwrite the crops already stored.
    cv::Mat crop;
    if (canonical_crop(data_dir, *face, window_share, crop)) crops.push_back(crop);
  }
  return crops;
}

std::vector<cv::Mat> FacefreeCrops(const std::vector<cv::Mat>& facefree_grey, int per_picture, std::uint64_t seed) {
  std::vector<cv::Mat> crops;
  for (std::size_t i = 0; i < facefree_grey.size(); ++i) {
    const cv::Mat& picture = facefree_grey[i];
    TrainRandom random(TrainRandom::derive(seed, i));
    const int largest = std::min(picture.cols, picture.rows);
    // Such a picture gives no crops, so the result can hold fewer than `per_picture` for each
    // picture.
    if (largest < kCropSide) continue;
    for (int k = 0; k < per_picture; ++k) {
      // The conversion cuts the fraction off; the extra 1 lets the full shorter side be drawn, as
      // 200.7 becomes 200.
      const int side = static_cast<int>(random.log_uniform(kCropSide, largest + 1.0));
      const int x = static_cast<int>(random.below(static_cast<std::uint32_t>(picture.cols - side + 1)));
      const int y = static_cast<int>(random.below(static_cast<std::uint32_t>(picture.rows - side + 1)));
      cv::Mat crop;
      cv::resize(picture(cv::Rect(x, y, side, side)), crop, cv::Size(kCropSide, kCropSide), 0, 0, cv::INTER_AREA);
      crops.push_back(crop);
    }
  }
  return crops;
}

std::size_t CountCheckHeads(XFaceFinder& finder, const std::vector<cv::Mat>& crops) {
  std::size_t accepted = 0;
  for (const cv::Mat& crop : crops) accepted += finder.CheckHead(to_array(crop)) ? 1 : 0;
  return accepted;
}

CropFigures MeasureCheckHead(XFaceFinder& finder, const std::string& data_dir,
                             const std::vector<const AnnotatedFace*>& faces, const std::vector<cv::Mat>& facefree_grey,
                             double window_share, int per_picture, std::uint64_t seed) {
  const std::vector<cv::Mat> face_crops = CanonicalCrops(data_dir, faces, window_share);
  const std::vector<cv::Mat> facefree_crops = FacefreeCrops(facefree_grey, per_picture, seed);
  CropFigures figures;
  figures.faces = face_crops.size();
  figures.faces_accepted = CountCheckHeads(finder, face_crops);
  figures.facefree = facefree_crops.size();
  figures.facefree_rejected = figures.facefree - CountCheckHeads(finder, facefree_crops);
  return figures;
}

FalseFaceFigures MeasureFalseFaces(XFaceFinder& finder, const std::vector<cv::Mat>& facefree_grey) {
  FalseFaceFigures figures;
  std::vector<XFaceRecord> records;
  for (const cv::Mat& grey : facefree_grey) {
    // The finder is given a width and height but no row stride, so the rows must lie directly
    // behind one another.
    const cv::Mat packed = grey.isContinuous() ? grey : grey.clone();
    const int w = packed.cols, h = packed.rows;
    ++figures.pictures;
    const int largest = rk_round(h * 0.99f);
    // The two searches overlap in size, so one false face can count in both totals, which should
    // not be added up. For a height of 480 they cover 46 to 475 and 288 to 475 pixels.
    figures.faces_from_46 += static_cast<std::size_t>(
        finder.FindFaces(w, h, packed.data, 0, w - 1, 0, h - 1, rk_round(0.6f * kSmallestHead), largest, records));
    figures.faces_as_head_box += static_cast<std::size_t>(finder.FindFaces(
        w, h, packed.data, 0, w - 1, 0, h - 1, std::max(20, rk_round(h * 0.6f)), largest, records));
  }
  return figures;
}

// Sorts its own copy and picks an existing value without interpolating: of four values, 0.5 takes
// the third, and 1 is held to the last. `q` must not be negative.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}
