#pragma once
// The validation figures of the trained networks, measured on the held-back
// part of the data only (DataSplit.h).
//
// Eye placement: every held-back face is placed in a 640 x 480 picture: its
// photograph (or crop) scaled so that the eyes are 40 to 100 pixels apart,
// its eye midpoint put at a random place in the middle of the picture, its
// edges faded over a held-back face-free picture that fills the rest. An
// EyeLocator then looks for the head and the eyes; the error of a face is
// the distance of its worse eye from the truth, in eye distances. The head
// box is also compared with the face window the finder looks for (eye
// distance / 0.46): that window should be 0.6 to 0.99 of the box height.
// Head check: canonical 80 x 80 face crops (the face window 0.6 of the crop
// high, centred, eyes level) should be accepted by CheckHead, 80 x 80 crops
// of held-back face-free pictures (random squares, shrunk) rejected.
// False faces: FindFaces over whole held-back face-free pictures, for faces
// from 46 pixels (0.6 of the smallest head box the cascade reports, 77
// pixels) to 0.99 of the picture height, and as LocateEyes would search the
// picture taken as a head box (0.6 to 0.99 of its height).
// All random choices come from a seed. Thread safety: none.

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/XFaceFinder.h"
#include "tools/trainer/EyeLocator.h"
#include "tools/trainer/FaceData.h"

struct EyeScene {
  const AnnotatedFace* face = nullptr;
  cv::Mat bgr;
  cv::Point2d right_eye, left_eye;  // the truth, in pixels of bgr
  bool head_inside = true;          // the face's own picture holds its whole head box (HeadInsidePicture)
  double eye_distance() const { return std::hypot(left_eye.x - right_eye.x, left_eye.y - right_eye.y); }
};

// Whether the head box the pipeline wants around a face (eyes 0.33 of its
// side apart, their midpoint centred across and 0.4 of the side below its
// top) lies inside the face's own picture of `size`. A tight face crop does
// not hold its whole head: laid over another picture, its head is searched
// with a top of someone else's background.
bool HeadInsidePicture(const AnnotatedFace& face, cv::Size size);

// Builds the scene of a held-back face over one of the backgrounds; false
// when the face's picture cannot be read.
bool MakeEyeScene(const std::string& data_dir, const AnnotatedFace& face, const std::vector<cv::Mat>& backgrounds,
                  std::uint64_t seed, EyeScene& scene);
// The scene of a face whose colour picture is given, its eyes exactly
// `eye_distance` pixels apart (placement and background drawn from the seed,
// the face and the distance); false when the picture is empty.
bool MakeEyeSceneAt(const cv::Mat& picture, const AnnotatedFace& face, const std::vector<cv::Mat>& backgrounds,
                    std::uint64_t seed, double eye_distance, EyeScene& scene);

struct EyeFigures {
  std::size_t faces = 0, heads = 0, found = 0, within_010 = 0, within_025 = 0;
  std::vector<double> errors;             // worse eye, in eye distances, of the found faces
  std::vector<double> face_window_share;  // face window / head box height, of the faces with a head box
  std::vector<double> eye_depth;          // eye midpoint below the head box top / box height, likewise
  std::vector<cv::Point2d> right_offsets, left_offsets;  // found - true positions, in eye distances

  void add(const EyeScene& scene, bool found_eyes, const LocatedEyes& located);
  double share(std::size_t count) const { return faces ? static_cast<double>(count) / faces : 0.0; }
  // The median offset of an eye from the truth across and down, in eye
  // distances (a few faces whose eyes were missed by far do not move it).
  cv::Point2d median_offset(bool right) const;
};

struct CropFigures {
  std::size_t faces = 0, faces_accepted = 0;
  std::size_t facefree = 0, facefree_rejected = 0;
};

// The canonical 80 x 80 grey crops of the faces (face window `window_share`
// of the crop height); faces whose picture cannot be read are left out.
std::vector<cv::Mat> CanonicalCrops(const std::string& data_dir, const std::vector<const AnnotatedFace*>& faces,
                                    double window_share);
// `per_picture` random squares of each picture, shrunk to 80 x 80.
std::vector<cv::Mat> FacefreeCrops(const std::vector<cv::Mat>& facefree_grey, int per_picture, std::uint64_t seed);
// How many of the crops CheckHead accepts.
std::size_t CountCheckHeads(XFaceFinder& finder, const std::vector<cv::Mat>& crops);

// Canonical crops of the faces and `per_picture` face-free crops of each
// picture, through CheckHead.
CropFigures MeasureCheckHead(XFaceFinder& finder, const std::string& data_dir,
                             const std::vector<const AnnotatedFace*>& faces, const std::vector<cv::Mat>& facefree_grey,
                             double window_share, int per_picture, std::uint64_t seed);

struct FalseFaceFigures {
  std::size_t pictures = 0;
  std::size_t faces_from_46 = 0;      // 46 pixels to 0.99 of the height
  std::size_t faces_as_head_box = 0;  // 0.6 to 0.99 of the height
};

FalseFaceFigures MeasureFalseFaces(XFaceFinder& finder, const std::vector<cv::Mat>& facefree_grey);

// The q-quantile (0..1) of values (0 when empty).
double Quantile(std::vector<double> values, double q);
