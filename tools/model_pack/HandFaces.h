#pragma once
// HandFaces: the 68-point hand annotations of the research data
// (landmarks68/), each with its picture, its split part (DataSplit.h: faces
// of one photograph on one side) and its points; and the output-layout
// shapes made from them. Thread safety: no state.

#include <string>
#include <vector>

#include "fit/RK_AnnoModel2D.h"
#include "tools/model_pack/FacePoints.h"
#include "tools/trainer/DataSplit.h"

struct HandFace {
  std::string picture;  // path of the picture
  SplitPart part = SplitPart::kTraining;
  Ibug68 points;
};

// The faces of landmarks68/ under `data_dir`, in file order. False with a
// message when the folder holds none or a points file does not parse.
bool LoadHandFaces(const std::string& data_dir, std::vector<HandFace>& faces, std::string& error);

// The faces of one part.
std::vector<HandFace> FacesOf(const std::vector<HandFace>& faces, SplitPart part);

// The points of each face.
std::vector<Ibug68> PointsOf(const std::vector<HandFace>& faces);

// Output-layout shapes in picture pixels with y up (no picture size is
// needed to compare shapes up to a similarity transform).
std::vector<RK_AnnoModel2D> PixelShapes(const std::vector<HandFace>& faces);
