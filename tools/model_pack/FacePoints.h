#pragma once
// FacePoints: hand annotations of the research data turned into the output
// layout (AnnotationLayout.h). A 68-point iBUG .pts gives the whole output
// set; a five-point row (eye centres, nose tip, mouth corners) and a 29-point
// pupil row give the output points they hold, as far as they go.
// Annotation positions are pixel positions from the top-left, 0-based at
// pixel centres; the output is in the library's normalised coordinates
// (x = (column + 0.5) / width, y = 1 - (row + 0.5) / height).
// Thread safety: no state.

#include <array>
#include <string>
#include <vector>

#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"
#include "tools/model_pack/AnnotationLayout.h"

// A picture position, pixels from the top-left.
struct PixelPoint {
  float x = 0.0f, y = 0.0f;
};

using Ibug68 = std::array<PixelPoint, kIbugPoints>;

// One output point that a sparse annotation gives.
struct PlacedPoint {
  LayoutSlot slot;
  RK_Vector2D position;  // normalised
};

// Parses the text of a .pts file: "version: 1", "n_points: 68", "{", 68
// lines "x y", "}". False for anything else (other counts, missing braces,
// bad or non-finite numbers).
bool ParsePts68(const std::string& text, Ibug68& points);

// Reads and parses a .pts file; false when it cannot be read or parsed.
bool ReadPts68(const std::string& path, Ibug68& points);

// The normalised position of a pixel position in a picture of width x height.
RK_Vector2D Normalised(const PixelPoint& p, int width, int height);

// The output set of a 68-point annotation of a width x height picture.
RK_AnnoModel2D OutputModelFromPixels(const Ibug68& points, int width, int height);

// Five points in the order right eye, left eye, nose tip, right mouth
// corner, left mouth corner (faces5/points.csv): the eye centres, the nose
// tip and the outer mouth corners.
std::vector<PlacedPoint> PlacedFromFive(const std::array<PixelPoint, 5>& points, int width, int height);

// The 29 points of a pupils/points.csv row: the pupils as the iris centres
// and the 19 points with an iBUG counterpart.
std::vector<PlacedPoint> PlacedFromPupilRow(const std::array<PixelPoint, 29>& points, int width, int height);
