#include "engine/RK_Engine.h"

#include <cmath>
#include <memory>

#include "core/RK_InStream.h"
#include "detect/cascade_detection.h"
#include "engine/data_file_layout.h"
#include "engine/image_intake.h"
#include "engine/pipeline_geometry.h"
#include "image/grey_image.h"
#include "pose/head_warp.h"

namespace {

const char* const kNotLoaded = "Osprel Not Loaded";
const char* const kVersion = "v4.0.0.1";
const char* const kNoHead = "Failed to locate a head";
const char* const kFullDataFile = "KTR.data";
const char* const kHeadSearchFile = "HS.data";
constexpr float kEyeIndexFrame = 512.0f;
// The verify cascade's search over the canonical face image.
constexpr float kVerifyWindow = 0.001f;
constexpr float kVerifyExtent = 0.999f;
constexpr float kVerifyScale = 1.15f;
constexpr float kVerifyMinProp = 0.45f;
constexpr float kVerifyMaxProp = 0.999f;

#if defined(_WIN32)
const char* const kSeparator = "\\";
#else
const char* const kSeparator = "/";
#endif

// Builds the whole parameter message: prefix, value with three digits, suffix.
void refuse_param(RK_String& error, const char* prefix, float value, const char* suffix) {
  error = prefix;
  error.append_float(value, 3);
  error += suffix;
}

}  // namespace

RK_String data_file_path(const char* data_dir, const char* file_name) {
  RK_String path(data_dir);
  path += kSeparator;
  path += file_name;
  return path;
}

RK_Engine::RK_Engine() : last_error(kNotLoaded), version(kVersion) {}

RK_Engine::~RK_Engine() = default;

bool RK_Engine::initialize(const char* dir, bool fine) {
  if (loaded) return true;
  if (!dir || !*dir) return false;
  data_dir = dir;
  fine_detail = fine;
  loaded = fine_detail ? load_full(data_file_path(dir, kFullDataFile).text())
                       : load_head_search(data_file_path(dir, kHeadSearchFile).text());
  return loaded;
}

bool RK_Engine::load_full(const char* path) {
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path);
  return in && read_full(*in);
}

bool RK_Engine::load_head_search(const char* path) {
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path);
  return in && read_head_search(*in);
}

DataFileModels RK_Engine::models() {
  return DataFileModels{head_cascade, verify_cascade, pose_set, regressor_cascade, converter, fit_error_model, auto_mesh};
}

// Both layouts are in engine/data_file_layout.cpp.
bool RK_Engine::read_full(RK_InStream& in) {
  DataFileModels targets = models();
  return read_data_file(full_layout(), in, targets).complete() && prepare_eye_indices();
}

// The eyes of a fine-detail result come from the converted set's eye
// annotations: find them once, in the converted mean shape of a 512 by 512
// frame. A converter that does not produce both cannot give eyes.
bool RK_Engine::prepare_eye_indices() {
  const RK_Vector2D frame(kEyeIndexFrame, kEyeIndexFrame);
  RK_AnnoModel2D shape = regressor_cascade.MeanShape(frame, 0.5f);
  if (!converter.Convert(frame, shape)) return false;
  right_eye_index = shape.find("RIGHT EYE");
  left_eye_index = shape.find("LEFT EYE");
  return right_eye_index >= 0 && left_eye_index >= 0;
}

bool RK_Engine::read_head_search(RK_InStream& in) {
  DataFileModels targets = models();
  return read_data_file(head_search_layout(), in, targets).complete();
}

bool RK_Engine::set_detection_params(float minprop, float maxprop, float top, float height, float left, float width) {
  if (minprop <= 0.0f) {
    refuse_param(last_error, "Error: SetDetectionParams(), minprop ", minprop, " <= 0");
  } else if (top <= 0.0f) {
    refuse_param(last_error, "Error: SetDetectionParams(), top ", top, " <= 0");
  } else if (left <= 0.0f) {
    refuse_param(last_error, "Error: SetDetectionParams(), left ", left, " <= 0");
  } else if (top + height > 1.0f) {
    refuse_param(last_error, "Error: SetDetectionParams(), top+height ", top + height, " > 1");
  } else if (left + width > 1.0f) {
    refuse_param(last_error, "Error: SetDetectionParams(), left+width ", left + width, " > 1");
  } else {
    params = RK_DetectionParams{minprop, maxprop, top, height, left, width};
    return true;
  }
  return false;
}

int RK_Engine::process_image(std::int32_t rows, std::int32_t cols, const unsigned char* p_data, std::size_t data_size,
                             std::int32_t im_type, std::int32_t bottom_up) {
  head.head_ok = false;
  if (!set_image(head.image, rows, cols, p_data, data_size, im_type, bottom_up, last_error)) return -1;
  if (!locate_head()) {
    last_error = kNoHead;
    return 0;
  }
  const std::int32_t image_rows = head.image.rows();
  const std::int32_t image_cols = head.image.cols();
  head.im_type = im_type;
  head.bottom_up = bottom_up;
  head.bottom_left = to_caller(head.detection.head_box.bottom_left, image_rows, image_cols, bottom_up);
  head.top_right = to_caller(head.detection.head_box.top_right, image_rows, image_cols, bottom_up);
  return fine_detail ? finish_with_fine_detail() : finish_without_fine_detail();
}

bool RK_Engine::locate_head() {
  const RK_DetectionParams& p = params;
  return detect_colour(head.image, head_cascade, head.detection.head_box, p.top, p.left, p.width, p.height, 1.15f, 1,
                       p.minprop, p.maxprop) >= 1;
}

int RK_Engine::finish_without_fine_detail() {
  RK_Vector2D right, left;
  if (!face_finder.LocateEyes(head.image, head.detection.head_box, right, left)) return 0;
  const std::int32_t rows = head.image.rows();
  const std::int32_t cols = head.image.cols();
  head.right_eye = to_caller(right, rows, cols, head.bottom_up);
  head.left_eye = to_caller(left, rows, cols, head.bottom_up);
  head.head_ok = true;
  return 1;
}

// Every result is stored whatever the head check says; only an accepted
// head lets the getters answer.
int RK_Engine::finish_with_fine_detail() {
  fit_landmarks();
  if (!convert_landmarks()) return 0;
  estimate_pose();
  head.head_ok = check_head();
  return head.head_ok ? 1 : 0;
}

void RK_Engine::fit_landmarks() {
  // 1. The grey picture.
  ToGrey(head.image, m_grey);
  // 2. The first stage of the later refinement passes.
  const int later_first = first_refine_stage(regressor_cascade.stage_count());
  // 3. Eye guesses inside the head box.
  const RK_EyeGuesses guesses = eye_guesses(head.detection.head_box);
  // 4. The mean shape for the picture's size.
  const RK_Vector2D s(static_cast<float>(head.image.cols()), static_cast<float>(head.image.rows()));
  regressor_cascade.MeanShape(s, 0.5f, head.fitted);
  // 5. Placed on the eye guesses.
  m_placement.Place(head.fitted, s, guesses);
  // 6. One pass over all stages, three over the later ones.
  regressor_cascade.Refine(m_grey, head.fitted, false, 0);
  for (int pass = 0; pass < 3; ++pass) {
    regressor_cascade.Refine(m_grey, head.fitted, false, static_cast<std::uint32_t>(later_first));
  }
  // 7. The fit error.
  head.fit_error = std::fabs(fit_error_model.FitError(m_grey, head.fitted));
}

bool RK_Engine::convert_landmarks() {
  const std::int32_t rows = head.image.rows();
  const std::int32_t cols = head.image.cols();
  // 8. The fitted shape becomes the output set.
  const RK_Vector2D s(static_cast<float>(cols), static_cast<float>(rows));
  if (!converter.Convert(s, head.fitted)) return false;
  // 9. The output annotations in caller pixels.
  head.annotations = head.fitted;
  for (std::int32_t a = 0; a < head.annotations.count(); ++a) {
    RK_Annotation2D& annotation = head.annotations[a];
    for (std::int32_t j = 0; j < annotation.count(); ++j) annotation[j] = to_caller(annotation[j], rows, cols, head.bottom_up);
  }
  // 10. The eyes: centres of the eye annotations' bounding boxes.
  head.right_eye = to_caller(head.fitted[right_eye_index].centre(), rows, cols, head.bottom_up);
  head.left_eye = to_caller(head.fitted[left_eye_index].centre(), rows, cols, head.bottom_up);
  return true;
}

void RK_Engine::estimate_pose() {
  // 11. The stored pose nearest to the converted set, and its rotation.
  const RK_Vector2D s(static_cast<float>(head.image.cols()), static_cast<float>(head.image.rows()));
  const std::uint32_t index = pose_set.lifter.PoseIndex(s, head.fitted);
  head.pose_index = static_cast<std::int32_t>(index);
  const RK_List<RK_Vector3D>& rotations = pose_set.lifter.rotations;
  // A lifter without poses gives index 0 and no rotation.
  head.head_rotation = index < static_cast<std::uint32_t>(rotations.count()) ? rotations[static_cast<std::int32_t>(index)]
                                                                          : RK_Vector3D();
}

// 12. The canonical face image, verified by the network and then by the
// verify cascade.
bool RK_Engine::check_head() {
  if (!WarpHead(-head.head_rotation, m_canonical)) return false;
  if (face_finder.CheckHead(m_canonical)) return true;
  RK_NBox box;
  return detect_grey(m_canonical, verify_cascade, box, kVerifyWindow, kVerifyWindow, kVerifyExtent, kVerifyExtent,
                     kVerifyScale, 1, kVerifyMinProp, kVerifyMaxProp) > 0;
}

bool RK_Engine::WarpHead(const RK_Vector3D& rotation, RK_Array2D<unsigned char>& output) {
  return ::WarpHead(auto_mesh, m_grey, head.fitted, rotation, output);
}
