#pragma once
// AnnotationLayout: the output annotation set of the model pack, described
// point by point from the 68 iBUG points of a hand annotation. Every output
// point is a fixed weighted sum of iBUG points (weights summing to 1): a
// point the annotation gives directly has one weight of 1; the others (the
// eye centres, the irises, the glabella, the nose flanks and the mid-points
// that fill the mouth and nose contours) are interpolations between points of
// the same feature, never extrapolations. The layout fixes the labels, point
// counts, open flags and anchors of the output template, and the mirror map
// that swaps left and right.
//
// The reduced layout the regressors fit follows from reduce_to_face_x of the
// output template. Coordinates: normalised image coordinates (y up) as the
// library keeps them. Thread safety: no state.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"

constexpr int kIbugPoints = 68;

// One iBUG point's share of an output point.
struct IbugWeight {
  int ibug;
  float weight;
};

// One output point: its weights over the iBUG points.
using LayoutPoint = std::vector<IbugWeight>;

struct LayoutAnnotation {
  const char* label;
  bool open;
  std::vector<int> anchors;
  std::vector<LayoutPoint> points;
};

// Where an output point sits: annotation index and point index.
struct LayoutSlot {
  int annotation = -1;
  int point = -1;
  bool operator==(const LayoutSlot& other) const { return annotation == other.annotation && point == other.point; }
};

// The annotations of the output set, in template order.
const std::vector<LayoutAnnotation>& OutputLayout();

// The iBUG point that point `ibug` becomes under a left-right mirror.
int MirroredIbug(int ibug);

// The output point that iBUG point `ibug` gives directly (exactly one per
// iBUG index).
LayoutSlot SlotOfIbug(int ibug);

// The output point that `slot` becomes under a left-right mirror.
LayoutSlot MirroredSlot(const LayoutSlot& slot);

// True when `slot` is one iBUG point taken as it is.
bool IsDirectIbugPoint(const LayoutSlot& slot);

// The output template (labels, open flags, anchors, all used) with its
// points placed from 68 points in normalised coordinates.
RK_AnnoModel2D OutputModelFrom68(const std::array<RK_Vector2D, kIbugPoints>& points);

// The output-layout shape `model` seen in a mirror: x becomes 1 - x, and
// every point moves to its mirror slot (left and right labels swapped, point
// orders mapped). False, `out` untouched, when `model` does not have the
// output layout's annotations and point counts.
bool MirrorOutputModel(const RK_AnnoModel2D& model, RK_AnnoModel2D& out);

// True when `model` has the output layout's labels and point counts.
bool HasOutputLayout(const RK_AnnoModel2D& model);

// The table of models/annotation_layout.csv: a header, then for each iBUG
// index 0..67 "index,label,point".
std::string IbugTableCsv();
