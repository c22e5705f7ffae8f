/*
 * Loads a private copy of the shared library, binds its exports by name and runs single pictures
 * through them. Open hands out an object only after the copy, the load, the binding and the
 * initialisation have succeeded in that order, so the other methods call the function pointers
 * without testing them. A call to process then gathers the result code, the eyes and the
 * annotations into a result of its own.
 */
#include "tools/model_pack/LibraryFineDetail.h"

#include <dlfcn.h>

namespace {

// The engine's message when the cascade finds no head.
const char* const kNoHead = "Failed to locate a head";

template <class Function>
void Resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
}

}  // namespace

// The handle is null when Open gave up before or at dlopen. This body runs before the members are
// destroyed, so the library is unloaded while its copy still exists.
LibraryFineDetail::~LibraryFineDetail() {
  if (m_handle) dlclose(m_handle);
}

bool LibraryFineDetail::resolve() {
  Resolve(m_handle, "PV_Initialize", m_initialize);
  Resolve(m_handle, "PV_SetDetectionParams", m_set_params);
  Resolve(m_handle, "PV_ProcessImage", m_process);
  Resolve(m_handle, "PV_GetEyes", m_eyes);
  Resolve(m_handle, "PV_NumOfAnnotations", m_count);
  Resolve(m_handle, "PV_AnnotationLabel", m_label);
  Resolve(m_handle, "PV_AnnotationNumOfPoints", m_point_count);
  Resolve(m_handle, "PV_AnnotationPoint", m_point);
  Resolve(m_handle, "PV_GetLastError", m_last_error);
  return m_initialize && m_set_params && m_process && m_eyes && m_count && m_label && m_point_count && m_point && m_last_error;
}

std::unique_ptr<LibraryFineDetail> LibraryFineDetail::Open(const std::string& library, const std::string& models_dir,
                                                           std::string& error) {
  std::unique_ptr<LibraryFineDetail> host(new LibraryFineDetail);
  if (!(host->m_copy = LibraryCopy::Make(library, error))) return nullptr;
  // RTLD_NOW makes a missing dependency symbol fail here instead of in a later call; RTLD_LOCAL
  // keeps the exports from resolving symbols of libraries loaded afterwards.
  host->m_handle = dlopen(host->m_copy->path().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!host->m_handle) {
    error = std::string("cannot load ") + library + ": " + dlerror();
    return nullptr;
  }
  if (!host->resolve()) {
    error = library + " lacks the PV_ exports";
    return nullptr;
  }
  if (host->m_initialize(models_dir.c_str(), 1) != 1) {
    error = "PV_Initialize(\"" + models_dir + "\", 1) failed: " + host->m_last_error();
    return nullptr;
  }
  return host;
}

void LibraryFineDetail::read_annotations(FineDetailResult& result) {
  const int count = m_count();
  for (int a = 0; a < count; ++a) {
    ExportedAnnotation annotation;
    const char* label = m_label(static_cast<unsigned>(a));
    annotation.label = label ? label : "";
    const int points = m_point_count(static_cast<unsigned>(a));
    for (int k = 0; k < points; ++k) {
      float* p = nullptr;
      // A point the getter refuses is left out, so the list can be shorter than the reported
      // count.
      if (m_point(static_cast<unsigned>(a), static_cast<unsigned>(k), &p) == 1) annotation.points.emplace_back(p[0], p[1]);
    }
    result.annotations.push_back(annotation);
  }
}

bool LibraryFineDetail::set_minprop(float minprop) {
  return m_set_params(minprop, 0.99f, 0.001f, 0.999f, 0.001f, 0.999f) == 1;
}

FineDetailResult LibraryFineDetail::process(const cv::Mat& bgr) {
  // The export receives rows, columns and a pointer but no row stride, so a view into a larger
  // picture must first be copied without gaps between its rows.
  const cv::Mat packed = bgr.isContinuous() ? bgr : bgr.clone();
  // A head refused by the head check may leave the error text as it was; a
  // refused getter call first makes it something other than no head.
  m_eyes(nullptr, nullptr);
  FineDetailResult result;
  result.code = m_process(packed.rows, packed.cols, packed.data, 0, 0);
  result.head = result.code == 1 || (result.code == 0 && std::string(m_last_error()) != kNoHead);
  float *right = nullptr, *left = nullptr;
  if (result.code != 1 || m_eyes(&right, &left) != 1) return result;
  result.right_eye = {right[0], right[1]};
  result.left_eye = {left[0], left[1]};
  read_annotations(result);
  return result;
}
