#pragma once
// The pictures negatives are mined from, with the parts that hold a face
// kept out.
//
// Sources: the face-free pictures of nonfaces/ and of any further folders
// (searched recursively), and the annotated photographs of landmarks68/,
// each with the head box of every annotated face in it. Around an annotated
// head (its box grown by `kMaskGrowth` about its centre) a window is a
// negative only when it cannot be taken for that head: a part of it (a side
// of at most `kHeadPartShare` of the head's) or a window that holds it small
// (at least `kHeadSurroundShare`); the pipeline's eye finder fails in either
// box, and the detector reports the smallest first, so a cascade that fires
// on the eyes of a large face hides the face. Masks (faces found by a
// detector, DetectedFaceMasks.h) keep every window out. Only pictures of the
// requested split part are listed; the split key is the file name for
// face-free pictures and the annotated face's group for photographs.
//
// Pictures are read grey (OpenCV's conversion), shrunk so that their longer
// side is at most `max_side`, and equalised as the head search equalises
// its window. Thread safety: as WorkerPool.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/trainer/DataSplit.h"
#include "tools/trainer/FaceData.h"
#include "tools/trainer/WorkerPool.h"

constexpr double kMaskGrowth = 1.6;
constexpr double kHeadPartShare = 0.6, kHeadSurroundShare = 1.5;

struct FacefreeScene {
  std::string path;
  std::vector<cv::Rect2d> masks;  // no window touches these; in the picture's own pixels
  std::vector<cv::Rect2d> heads;  // annotated head boxes, likewise
  cv::Mat grey;                   // filled by ReadFacefreeScenes
};

// Whether a window may be a negative of a picture with these masks and heads.
bool MayBeNegative(const cv::Rect2d& window, const std::vector<cv::Rect2d>& masks,
                   const std::vector<cv::Rect2d>& heads);

// The rectangle in a copy of a picture scaled by (sx, sy), and mirrored
// left to right when `mirrored_width` (the copy's width) is above 0.
cv::Rect2d MapRect(const cv::Rect2d& r, double sx, double sy, int mirrored_width);

// In a fixed order: the folders' pictures by name, then the photographs.
std::vector<FacefreeScene> ListFacefreeScenes(const std::string& data_dir, const std::vector<std::string>& folders,
                                              const std::vector<AnnotatedFace>& faces, SplitPart part);

// Reads every scene; scenes that cannot be read are dropped. Masks and heads
// are scaled with their pictures.
void ReadFacefreeScenes(std::vector<FacefreeScene>& scenes, int max_side, WorkerPool& pool);
