#pragma once
// Masks over the people of the annotated photographs that carry no
// annotation. A landmark photograph holds the annotated face and often
// others (crowds, people behind); a window on one of those must never become
// a negative. Every photograph scene (one with an annotated head) is
// searched by the given face detectors (OpenCV cascade files: frontal and
// profile, each on the mirrored picture too) on its grey, equalised picture,
// and each detection that is not an annotated face (its centre in the head
// box at about the head's size) is masked with a square of
// `kDetectedMaskGrowth` times its width about its centre (about the grown
// head box of an annotated face, whose face box is about 0.75 of the head
// box). Face-free pictures are left alone: there a detection is a false
// alarm and a useful negative.
//
// Each worker loads its own detectors and searches every scene at its own
// index, so the masks do not depend on the threads. Thread safety: as
// WorkerPool; OpenCV should be held to one thread by the caller.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/cascade_trainer/FacefreeScenes.h"
#include "tools/trainer/WorkerPool.h"

constexpr double kDetectedMaskGrowth = 2.2;

struct FaceMaskSettings {
  std::vector<std::string> cascades;  // OpenCV cascade files
  double scale_step = 1.1;
  int neighbours = 2;
  int smallest = 16;  // smallest face searched, pixels
};

struct DetectedMaskCounts {
  std::size_t photographs = 0;  // scenes searched
  std::size_t annotated = 0;    // detections of annotated faces, not masked
  std::size_t detections = 0;   // masks added
  std::size_t photographs_with_others = 0;  // photographs with a mask added
};

// Adds the detections' masks to the photograph scenes (after
// ReadFacefreeScenes). False, with the reason in `error`, when a cascade file
// cannot be loaded.
bool AddDetectedFaceMasks(std::vector<FacefreeScene>& scenes, const FaceMaskSettings& settings,
                          DetectedMaskCounts& counts, WorkerPool& pool, std::string& error);

// The detector's rectangle grown into the mask of a head.
cv::Rect2d DetectedFaceMask(const cv::Rect& detection);

// Whether a detection is the face of an annotated head box: its centre in
// the box, its width `kAnnotatedLeast` to `kAnnotatedMost` of the box's.
constexpr double kAnnotatedLeast = 0.4, kAnnotatedMost = 1.5;
bool IsAnnotatedFace(const cv::Rect& detection, const std::vector<cv::Rect2d>& heads);
