#pragma once
// LibraryFineDetail: the built shared library driven through its exports
// with fine detail, as a host drives it (PV_Initialize(models, 1),
// PV_ProcessImage, the getters), loaded with dlopen from a private copy
// (LibraryCopy) so that it holds an engine of its own. Thread safety: none.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/trainer/LibraryCopy.h"

struct ExportedAnnotation {
  std::string label;
  std::vector<cv::Point2f> points;  // pixels, x from the left, y from the top
};

// What the exports answer for one picture.
struct FineDetailResult {
  int code = 0;       // PV_ProcessImage's result
  bool head = false;  // a head was found (1, or 0 for another reason than no head)
  cv::Point2f right_eye, left_eye;             // the subject's, when code is 1
  std::vector<ExportedAnnotation> annotations;  // when code is 1
};

class LibraryFineDetail {
 public:
  ~LibraryFineDetail();
  // Null with a message when the library cannot be copied, loaded or
  // initialised with the KTR.data of `models_dir`.
  static std::unique_ptr<LibraryFineDetail> Open(const std::string& library, const std::string& models_dir,
                                                 std::string& error);
  // PV_SetDetectionParams with the smallest head `minprop` and the other
  // values at their defaults; false when refused.
  bool set_minprop(float minprop);
  // Runs one picture (8-bit, 3 channels, BGR).
  FineDetailResult process(const cv::Mat& bgr);

 private:
  LibraryFineDetail() = default;
  bool resolve();
  void read_annotations(FineDetailResult& result);

  std::unique_ptr<LibraryCopy> m_copy;
  void* m_handle = nullptr;
  int (*m_initialize)(const char*, int) = nullptr;
  int (*m_set_params)(float, float, float, float, float, float) = nullptr;
  int (*m_process)(int, int, const unsigned char*, int, int) = nullptr;
  int (*m_eyes)(float**, float**) = nullptr;
  int (*m_count)() = nullptr;
  const char* (*m_label)(unsigned) = nullptr;
  int (*m_point_count)(unsigned) = nullptr;
  int (*m_point)(unsigned, unsigned, float**) = nullptr;
  const char* (*m_last_error)() = nullptr;
};
