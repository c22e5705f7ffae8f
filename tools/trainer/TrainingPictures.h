#pragma once
// The pictures the trainer samples from, read once and kept with their
// 1.2-step pyramids.
//
// TrainingFace: one annotated face. Only the region around the face is kept
// (wide enough for a 30 x 30 candidate window at the largest face size it is
// trained on, with rotation), shrunk so that the eyes are at most
// `max_eye_distance` pixels apart (area averaging), with its eye positions in
// that region.
// FacefreePicture: a picture without faces, whole.
//
// Both are read by the pool's threads, each picture into its own slot, so the
// result does not depend on timing. Thread safety: const use from any thread.

#include <string>
#include <vector>

#include "tools/trainer/FaceData.h"
#include "tools/trainer/GreyPyramid.h"
#include "tools/trainer/WorkerPool.h"
#include "tools/trainer/DataSplit.h"

struct TrainingFace {
  const AnnotatedFace* face = nullptr;
  GreyPyramid pyramid;
  cv::Point2d right_eye, left_eye;  // in level 0 of the pyramid

  double eye_distance() const { return std::hypot(left_eye.x - right_eye.x, left_eye.y - right_eye.y); }
};

// Faces whose picture cannot be read are left out (and counted in `unread`).
std::vector<TrainingFace> ReadTrainingFaces(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                            double max_eye_distance, WorkerPool& pool, std::size_t& unread);

struct FacefreePicture {
  std::string path;
  SplitPart part = SplitPart::kTraining;
  GreyPyramid pyramid;
};

// The pictures (.jpg, .jpeg, .png) found under each folder, recursively, in
// name order, with their split parts (the split key is the file name);
// nothing is read.
std::vector<FacefreePicture> ListFacefreePictures(const std::vector<std::string>& folders);
// The listed pictures read. Pictures whose longer side is above `max_side`
// are shrunk to it. Unreadable files are skipped.
std::vector<FacefreePicture> ReadFacefreePictures(const std::vector<std::string>& folders, int max_side,
                                                  WorkerPool& pool);
