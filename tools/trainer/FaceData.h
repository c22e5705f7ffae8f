#pragma once
// The annotated faces of the research data folder (its README describes the
// sources): the 80 x 80 crops of faces5/ (LFW and AFLW parts) with their five
// points, the Helen photographs of landmarks68/ (eye centre = mean of the six
// points of each eye, nose tip = point 30), and the Helen photographs of
// pupils/ that landmarks68/ does not hold (pupils 16 and 17, nose tip 20).
// Positions are pixel positions from the top-left, 0-based, integer values
// at pixel centres (the AFLW crops' points, counted from 1, are moved to
// this); "right" and "left" are the subject's.
//
// Only the annotations are read here; the pictures are read when needed
// (ReadGreyPicture). Thread safety: no state.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/trainer/DataSplit.h"

enum class FaceSource { kLfw, kAflw, kHelen68, kHelenPupils };

const char* FaceSourceName(FaceSource source);

struct AnnotatedFace {
  std::string path;   // the picture, relative to the data folder
  std::string group;  // the split key (DataSplit.h)
  FaceSource source = FaceSource::kLfw;
  SplitPart part = SplitPart::kTraining;
  cv::Point2f right_eye, left_eye, nose;

  double eye_distance() const;
  // The angle of the line from the right eye to the left eye, in degrees
  // (0 for an upright face, positive when the left eye is lower).
  double roll_degrees() const;
  // The nose tip's offset from the eye midpoint along the eye line, in eye
  // distances: about 0 for a frontal face, growing with the head's turn.
  double nose_offset() const;
  // Near-frontal: |roll| at most 15 degrees and |nose offset| at most 0.15.
  bool frontal() const;
};

// Reads the annotations of every source found under `data_dir`, in a fixed
// order (source, then file name) and with the split set. False with a message
// when no source can be read or a points file is malformed.
bool LoadAnnotatedFaces(const std::string& data_dir, std::vector<AnnotatedFace>& faces, std::string& error);

// The picture as the library sees it in grey: (blue + green + red) / 3,
// truncated, of the decoded colour picture (a grey file is read as its own
// value). Empty when the file cannot be decoded.
cv::Mat ReadGreyPicture(const std::string& path);

// (blue + green + red) / 3, truncated, of an 8-bit colour picture.
cv::Mat GreyOfColour(const cv::Mat& bgr);
