#pragma once
// RK_CascadeClassifier: OpenCV's cascade classifier filled from the library's
// cascade record instead of OpenCV's XML files. The record (RK_Cascade) is
// translated into OpenCV's own cascade text in memory and loaded by OpenCV's
// loader, so the detector that runs is OpenCV's, unchanged.
//
// Empty from construction until read() succeeds; a failed read leaves it
// empty (OpenCV never sees a partial or inconsistent cascade). The object
// owns its record copy and its OpenCV classifier.
// Thread safety: none (one engine, one thread).

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"

class RK_CascadeClassifier {
 public:
  static constexpr std::size_t kMinRecordBytes = RK_Cascade::kMinRecordBytes;

  // Drops any previous cascade, reads a cascade record and loads it into
  // OpenCV. Null on a short read, or when the record is not a boosted LBP
  // cascade OpenCV can evaluate safely (see RK_Cascade::well_formed).
  RK_InStream* read(RK_InStream& in);
  // Loads a cascade held in memory (the tools and tests build them); false,
  // and empty, when it is not well formed or OpenCV refuses it.
  bool load(const RK_Cascade& cascade);

  bool empty() const { return m_detector.empty(); }
  // The cascade as read (empty vectors while empty()).
  const RK_Cascade& cascade() const { return m_cascade; }
  // The base window, width by height.
  cv::Size base_window() const { return cv::Size(m_cascade.window_width, m_cascade.window_height); }
  // OpenCV's classifier (its detection is not const).
  cv::CascadeClassifier& detector() { return m_detector; }

 private:
  void clear();
  bool load_into_opencv();

  RK_Cascade m_cascade;
  cv::CascadeClassifier m_detector;
};
