#include "tools/trainer/EyeLocator.h"

#include <dlfcn.h>

#include <string>

#include "core/RK_InStream.h"
#include "detect/cascade_detection.h"
#include "tools/writers/photo_sources.h"

namespace {

// The engine's default detection parameters.
// The engine's message when the cascade finds no head.
const char* const kNoHead = "Failed to locate a head";

constexpr float kMinProp = 0.2f, kMaxProp = 0.99f, kTop = 0.001f, kHeight = 0.999f, kLeft = 0.001f,
                kWidth = 0.999f, kScaleStep = 1.15f;

// Normalised (x from the left, y from the bottom) -> pixels of a top-down
// picture, as the exports hand points out.
cv::Point2d to_pixels(const RK_Vector2D& p, int rows, int cols) {
  return {static_cast<double>(static_cast<float>(p.x) * static_cast<float>(cols)),
          static_cast<double>((1.0f - static_cast<float>(p.y)) * static_cast<float>(rows))};
}

}  // namespace

LibraryEyeLocator::~LibraryEyeLocator() {
  if (m_handle) dlclose(m_handle);
}

std::unique_ptr<LibraryEyeLocator> LibraryEyeLocator::Open(const std::string& library, const std::string& models_dir,
                                                           std::string& error) {
  std::unique_ptr<LibraryEyeLocator> locator(new LibraryEyeLocator);
  locator->m_handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!locator->m_handle) {
    error = std::string("cannot load ") + library + ": " + dlerror();
    return nullptr;
  }
  auto initialize = reinterpret_cast<int (*)(const char*, int)>(dlsym(locator->m_handle, "PV_Initialize"));
  locator->m_process =
      reinterpret_cast<int (*)(int, int, const unsigned char*, int, int)>(dlsym(locator->m_handle, "PV_ProcessImage"));
  locator->m_face_data = reinterpret_cast<int (*)(float**, float**)>(dlsym(locator->m_handle, "PV_GetFaceData"));
  locator->m_eyes = reinterpret_cast<int (*)(float**, float**)>(dlsym(locator->m_handle, "PV_GetEyes"));
  locator->m_last_error = reinterpret_cast<const char* (*)()>(dlsym(locator->m_handle, "PV_GetLastError"));
  locator->m_set_params = reinterpret_cast<int (*)(float, float, float, float, float, float)>(
      dlsym(locator->m_handle, "PV_SetDetectionParams"));
  if (!initialize || !locator->m_set_params || !locator->m_process || !locator->m_face_data || !locator->m_eyes || !locator->m_last_error) {
    error = library + " lacks the PV_ exports";
    return nullptr;
  }
  if (initialize(models_dir.c_str(), 0) != 1) {
    error = "PV_Initialize(\"" + models_dir + "\", 0) failed";
    return nullptr;
  }
  return locator;
}

bool LibraryEyeLocator::locate(const cv::Mat& bgr, LocatedEyes& found) {
  const cv::Mat packed = bgr.isContinuous() ? bgr : bgr.clone();
  // A picture whose head is found but whose eyes are not leaves the error
  // text as it was; a refused PV_GetEyes call first makes it something
  // other than the missing-head message.
  m_eyes(nullptr, nullptr);
  if (m_process(packed.rows, packed.cols, packed.data, 0, 0) != 1) {
    found.head = std::string(m_last_error()) != kNoHead;
    return false;
  }
  found.head = true;
  float *bottom_left = nullptr, *top_right = nullptr, *right = nullptr, *left = nullptr;
  if (m_face_data(&bottom_left, &top_right) != 1 || m_eyes(&right, &left) != 1) return false;
  found.head_bottom_left = {bottom_left[0], bottom_left[1]};
  found.head_top_right = {top_right[0], top_right[1]};
  found.right_eye = {right[0], right[1]};
  found.left_eye = {left[0], left[1]};
  return true;
}

bool LibraryEyeLocator::set_detection_params(float minprop, float maxprop, float top, float height, float left,
                                             float width) {
  return m_set_params(minprop, maxprop, top, height, left, width) == 1;
}

std::unique_ptr<FinderEyeLocator> FinderEyeLocator::Open(XFaceFinder& finder, const std::string& models_dir,
                                                         std::string& error) {
  std::unique_ptr<FinderEyeLocator> locator(new FinderEyeLocator(finder));
  const std::string path = models_dir + "/HS.data";
  const std::unique_ptr<RK_InStream> in = RK_InStream::open_file(path.c_str());
  if (!in || !locator->m_cascade.read(*in)) {
    error = "cannot read the head cascade from " + path;
    return nullptr;
  }
  return locator;
}

bool FinderEyeLocator::locate(const cv::Mat& bgr, LocatedEyes& found) {
  const RK_Image image = rk_engine_image(bgr);
  RK_NBox box;
  if (detect_colour(image, m_cascade, box, kTop, kLeft, kWidth, kHeight, kScaleStep, 1, kMinProp, kMaxProp) < 1) {
    found.head = false;
    return false;
  }
  found.head = true;
  found.head_bottom_left = to_pixels(box.bottom_left, bgr.rows, bgr.cols);
  found.head_top_right = to_pixels(box.top_right, bgr.rows, bgr.cols);
  RK_Vector2D right, left;
  if (!m_finder.LocateEyes(image, box, right, left)) return false;
  found.right_eye = to_pixels(right, bgr.rows, bgr.cols);
  found.left_eye = to_pixels(left, bgr.rows, bgr.cols);
  return true;
}
