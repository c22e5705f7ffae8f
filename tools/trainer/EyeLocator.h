#pragma once
// EyeLocator: the library's eye placement without fine detail, as a host
// sees it: a colour picture in, the head box and the two eye centres out, in
// the picture's pixel units (x from the left, y from the top).
//
// LibraryEyeLocator drives the built shared library through its exports
// (PV_Initialize(models_dir, 0), PV_ProcessImage, PV_GetFaceData,
// PV_GetEyes), loaded with dlopen. FinderEyeLocator does what the engine
// does with a given finder: the head cascade of HS.data searched with the
// default detection parameters, then XFaceFinder::LocateEyes, the result
// mapped to pixels as the exports map it. Thread safety: none.

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "detect/RK_CascadeClassifier.h"
#include "detect/XFaceFinder.h"

struct LocatedEyes {
  bool head = false;  // a head box was found (whether or not eyes were)
  cv::Point2d head_bottom_left, head_top_right;
  cv::Point2d right_eye, left_eye;  // the subject's
};

class EyeLocator {
 public:
  virtual ~EyeLocator() = default;
  // False when no head, or no eyes in it, were found. `bgr`: 8-bit, 3 channels.
  virtual bool locate(const cv::Mat& bgr, LocatedEyes& found) = 0;
};

class LibraryEyeLocator : public EyeLocator {
 public:
  ~LibraryEyeLocator() override;
  // Null with a message when the library cannot be loaded or initialised.
  static std::unique_ptr<LibraryEyeLocator> Open(const std::string& library, const std::string& models_dir,
                                                 std::string& error);
  bool locate(const cv::Mat& bgr, LocatedEyes& found) override;
  // PV_SetDetectionParams; false when the library refuses the values.
  bool set_detection_params(float minprop, float maxprop, float top, float height, float left, float width);

 private:
  LibraryEyeLocator() = default;
  void* m_handle = nullptr;
  int (*m_set_params)(float, float, float, float, float, float) = nullptr;
  int (*m_process)(int, int, const unsigned char*, int, int) = nullptr;
  int (*m_face_data)(float**, float**) = nullptr;
  int (*m_eyes)(float**, float**) = nullptr;
  const char* (*m_last_error)() = nullptr;
};

class FinderEyeLocator : public EyeLocator {
 public:
  // Null with a message when HS.data cannot be read from `models_dir`.
  static std::unique_ptr<FinderEyeLocator> Open(XFaceFinder& finder, const std::string& models_dir,
                                                std::string& error);
  bool locate(const cv::Mat& bgr, LocatedEyes& found) override;

 private:
  explicit FinderEyeLocator(XFaceFinder& finder) : m_finder(finder) {}
  XFaceFinder& m_finder;
  RK_CascadeClassifier m_cascade;
};
