#pragma once
// The pictures negatives are mined from, with the parts that hold a face
// masked.
//
// Sources: the face-free pictures of nonfaces/ and of any further folders
// (searched recursively), and the annotated photographs of landmarks68/,
// each with the head box of every annotated face in it, grown by
// `kMaskGrowth` about its centre, masked (a window that overlaps a mask is
// never a negative). Only pictures of the requested split part are listed;
// the split key is the file name for face-free pictures and the annotated
// face's group for photographs.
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

struct FacefreeScene {
  std::string path;
  std::vector<cv::Rect2d> masks;  // in the picture's own pixels
  cv::Mat grey;                   // filled by ReadFacefreeScenes
};

// In a fixed order: the folders' pictures by name, then the photographs.
std::vector<FacefreeScene> ListFacefreeScenes(const std::string& data_dir, const std::vector<std::string>& folders,
                                              const std::vector<AnnotatedFace>& faces, SplitPart part);

// Reads every scene; scenes that cannot be read are dropped. Masks are
// scaled with their pictures.
void ReadFacefreeScenes(std::vector<FacefreeScene>& scenes, int max_side, WorkerPool& pool);
