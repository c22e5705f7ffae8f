/*
 * Collects the faces that carry 68 hand-marked points and derives subsets, point lists and shapes
 * from them. LoadHandFaces fills the list; the other functions copy from it in order, so entry i
 * of PointsOf or PixelShapes belongs to face i.
 */
#include "tools/model_pack/HandFaces.h"

#include <filesystem>

#include "tools/trainer/FaceData.h"

namespace fs = std::filesystem;

bool LoadHandFaces(const std::string& data_dir, std::vector<HandFace>& faces, std::string& error) {
  std::vector<AnnotatedFace> annotated;
  if (!LoadAnnotatedFaces(data_dir, annotated, error)) return false;
  faces.clear();
  for (const AnnotatedFace& a : annotated) {
    if (a.source != FaceSource::kHelen68) continue;
    HandFace face;
    face.picture = data_dir + "/" + a.path;
    face.part = a.part;
    // Only the picture's stem is kept: "a/b_1.jpg" looks for "b_1.pts", so two pictures with one
    // stem would share a points file.
    const std::string pts = data_dir + "/landmarks68/points/" + fs::path(a.path).stem().string() + ".pts";
    if (!ReadPts68(pts, face.points)) {
      error = pts + ": not a 68-point annotation";
      // Faces read before the failure stay in `faces`; the list is complete only on true.
      return false;
    }
    faces.push_back(face);
  }
  if (faces.empty()) error = "no 68-point annotations under " + data_dir + "/landmarks68";
  return !faces.empty();
}

std::vector<HandFace> FacesOf(const std::vector<HandFace>& faces, SplitPart part) {
  std::vector<HandFace> chosen;
  for (const HandFace& f : faces) {
    if (f.part == part) chosen.push_back(f);
  }
  return chosen;
}

std::vector<Ibug68> PointsOf(const std::vector<HandFace>& faces) {
  std::vector<Ibug68> points;
  for (const HandFace& f : faces) points.push_back(f.points);
  return points;
}

std::vector<RK_AnnoModel2D> PixelShapes(const std::vector<HandFace>& faces) {
  std::vector<RK_AnnoModel2D> shapes;
  // A size of 1 by 1 leaves the scale in pixels: (10, 20) becomes (10.5, -19.5).
  for (const HandFace& f : faces) shapes.push_back(OutputModelFromPixels(f.points, 1, 1));
  return shapes;
}
