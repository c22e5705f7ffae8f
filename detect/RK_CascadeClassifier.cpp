#include "detect/RK_CascadeClassifier.h"

#include <exception>
#include <string>

void RK_CascadeClassifier::clear() {
  m_cascade = RK_Cascade();
  m_detector = cv::CascadeClassifier();
}

RK_InStream* RK_CascadeClassifier::read(RK_InStream& in) {
  clear();
  if (!m_cascade.read(in) || !load_into_opencv()) {
    clear();
    return nullptr;
  }
  return &in;
}

bool RK_CascadeClassifier::load(const RK_Cascade& cascade) {
  clear();
  m_cascade = cascade;
  if (load_into_opencv()) return true;
  clear();
  return false;
}

// OpenCV's loader reads the translated text exactly as it reads its own XML
// files; it reports malformed text by exception, which stops here.
bool RK_CascadeClassifier::load_into_opencv() {
  if (!m_cascade.well_formed()) return false;
  try {
    const std::string text = m_cascade.opencv_text();
    cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    return storage.isOpened() && m_detector.read(storage.getFirstTopLevelNode()) && !m_detector.empty();
  } catch (const std::exception&) {
    return false;
  }
}
