#include "fit/RK_AnnoModel2D.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "core/RK_InStream.h"

namespace {

// The annotations make_face_x keeps, in the order it keeps them.
const char* const kFaceXLabels[] = {"BROW RIDGE", "OUTER MOUTH", "INNER MOUTH", "RIGHT EYE", "LEFT EYE", "NOSE", "FACE"};

// One row of the point selection of reduce_to_face_x.
struct FaceXSelection {
  const char* label;
  std::vector<std::int32_t> points;
  std::vector<int> anchors;
  bool force_open;
};

const std::vector<FaceXSelection>& FaceXSelections() {
  static const std::vector<FaceXSelection> table = {
      {"FACE", {4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18}, {0, 2, 5, 8, 10}, true},
      {"BROW RIDGE", {0, 2, 4, 6, 8, 10}, {0, 2, 3, 5}, false},
      {"NOSE", {1, 4, 5, 6, 8, 10, 12, 14, 16, 18, 19, 20, 23}, {0, 2, 4, 6, 8, 10, 12}, false},
      {"RIGHT EYE", {0, 2, 4, 6}, {0, 1, 2}, false},
      {"LEFT EYE", {0, 2, 4, 6}, {0, 1, 2}, false},
      {"OUTER MOUTH", {0, 2, 4, 6, 8, 10}, {0, 1, 2, 3}, false},
      {"INNER MOUTH", {0, 2, 4, 6, 8, 10}, {0, 1, 2, 3}, false},
  };
  return table;
}

// The selection row whose label equals the annotation's, or null.
const FaceXSelection* SelectionFor(const RK_Annotation2D& annotation) {
  for (const FaceXSelection& row : FaceXSelections()) {
    if (annotation.label == row.label) return &row;
  }
  return nullptr;
}

bool HasSelectedPoints(const RK_Annotation2D& annotation, const FaceXSelection& row) {
  const std::int32_t highest = *std::max_element(row.points.begin(), row.points.end());
  return highest < annotation.count();
}

RK_Annotation2D Reduced(const RK_Annotation2D& source, const FaceXSelection& row) {
  RK_Annotation2D reduced;
  reduced.label = source.label;
  reduced.open = row.force_open || source.open;
  for (std::int32_t i : row.points) reduced.append(source[i]);
  for (int anchor : row.anchors) reduced.anchors.append(anchor);
  return reduced;
}

}  // namespace

RK_InStream* RK_AnnoModel2D::read(RK_InStream& in) {
  clear();
  if (!in.read_value(code)) return nullptr;
  return RK_List<RK_Annotation2D>::read(in);
}

int RK_AnnoModel2D::find(const char* label) const {
  for (int i = 0; i < count(); ++i) {
    if ((*this)[i].label == label) return i;
  }
  return -1;
}

void RK_AnnoModel2D::copy_used_flags(const RK_AnnoModel2D& other) {
  for (std::int32_t i = 0; i < count(); ++i) {
    RK_Annotation2D& annotation = (*this)[i];
    const int match = other.find(annotation.label.text());
    annotation.used = match >= 0 && other[match].used;
  }
}

template <class Model, class Visit>
void RK_AnnoModel2D::for_each_point(Model& model, bool used_only, Visit visit) {
  for (std::int32_t a = 0; a < model.count(); ++a) {
    auto& annotation = model[a];
    if (annotation.count() == 0 || (used_only && !annotation.used)) continue;
    for (std::int32_t i = 0; i < annotation.count(); ++i) visit(annotation[i]);
  }
}

std::int32_t RK_AnnoModel2D::used_point_count() const {
  std::int32_t points = 0;
  for_each_point(*this, true, [&points](const RK_Vector2D&) { ++points; });
  return points;
}

void RK_AnnoModel2D::flatten(const RK_Vector2D& size, RK_Vector& out, bool used_only, std::int32_t n) const {
  if (n < 0) n = 2 * used_point_count();
  out.resize(n);
  std::int32_t k = 0;
  for_each_point(*this, used_only, [&](const RK_Vector2D& p) {
    if (k < n) out[k] = p.x * size.x;
    if (k + 1 < n) out[k + 1] = p.y * size.y;
    k += 2;
  });
}

void RK_AnnoModel2D::unflatten(const RK_Vector2D& size, const RK_Vector& values, bool used_only) {
  std::int32_t k = 0;
  for_each_point(*this, used_only, [&](RK_Vector2D& p) {
    if (k + 1 < values.length()) p = RK_Vector2D(values[k] / size.x, values[k + 1] / size.y);
    k += 2;
  });
}

void RK_AnnoModel2D::collect(const RK_Vector2D& size, RK_List<RK_Vector2D>& out, bool used_only) const {
  out.rewind();
  for_each_point(*this, used_only,
                 [&](const RK_Vector2D& p) { out.append(RK_Vector2D(p.x * size.x, p.y * size.y)); });
}

int RK_AnnoModel2D::face_layout() const {
  const int nose = find("NOSE");
  const int outer_mouth = find("OUTER MOUTH");
  const int mouth = find("MOUTH");
  if (nose < 0) return 0;
  const std::int32_t nose_points = (*this)[nose].count();
  if (mouth >= 0) return nose_points == 3 && (*this)[mouth].count() == 4 ? 2 : 0;
  if (outer_mouth >= 0) return nose_points == 13 && (*this)[outer_mouth].count() == 6 ? 1 : 0;
  return 0;
}

bool RK_AnnoModel2D::make_face_x() {
  if (face_layout() != 0) return true;
  RK_List<RK_Annotation2D> kept(static_cast<std::int32_t>(std::size(kFaceXLabels)));
  for (const char* label : kFaceXLabels) {
    const int index = find(label);
    if (index < 0) {
      std::fprintf(stderr, "%s\n", kMakeFaceXMessage);
      return false;
    }
    kept.append((*this)[index]);
  }
  RK_List<RK_Annotation2D>::operator=(kept);
  return true;
}

bool RK_AnnoModel2D::reduce_to_face_x() {
  if (face_layout() != 0) return true;
  // 1. Every annotation the table selects from must hold the points it takes.
  for (std::int32_t a = 0; a < count(); ++a) {
    const FaceXSelection* row = SelectionFor((*this)[a]);
    if (row && !HasSelectedPoints((*this)[a], *row)) return false;
  }
  // 2. Rebuild from a copy, keeping the selected annotations in their order.
  const RK_List<RK_Annotation2D> source(*this);
  clear();
  for (std::int32_t a = 0; a < source.count(); ++a) {
    const FaceXSelection* row = SelectionFor(source[a]);
    if (row) append(Reduced(source[a], *row));
  }
  return true;
}
