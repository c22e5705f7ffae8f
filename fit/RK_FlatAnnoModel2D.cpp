#include "fit/RK_FlatAnnoModel2D.h"

#include <algorithm>

namespace {

// Sets `index` to the coords index of the x of point `point` of an
// annotation whose first x is at e, when the annotation has that point.
void TakePoint(std::int32_t& index, const RK_Annotation2D& annotation, std::int32_t e, std::int32_t point) {
  if (point < annotation.count()) index = e + 2 * point;
}

bool FlagAt(const RK_List<RK_List<bool>>& flags, std::int32_t annotation, std::int32_t point) {
  return annotation < flags.count() && point < flags[annotation].count() && flags[annotation][point];
}

}  // namespace

template <class Visit>
void RK_FlatAnnoModel2D::lay_out(const RK_Vector2D& size, const RK_AnnoModel2D& model, Visit visit) {
  // 1. Size everything for the used annotations.
  std::int32_t entries = 0;
  for (std::int32_t a = 0; a < model.count(); ++a) entries += model[a].used ? 1 : 0;
  const std::int32_t values = 2 * model.used_point_count();
  resize(0, entries - 1);
  coords.resize(values);
  work.resize(values);
  right_iris = -1;
  left_iris = -1;
  // 2. One entry per used annotation, then its points in pixels.
  std::int32_t entry = 0;
  std::int32_t e = 0;
  for (std::int32_t a = 0; a < model.count(); ++a) {
    const RK_Annotation2D& annotation = model[a];
    if (!annotation.used) continue;
    RK_FlatAnno2D& flat = (*this)[entry++];
    flat.label = annotation.label;
    flat.count = annotation.count();
    flat.open = annotation.open;
    visit(annotation, a, e);
    for (std::int32_t i = 0; i < annotation.count(); ++i) {
      coords[e++] = annotation[i].x * size.x;
      coords[e++] = annotation[i].y * size.y;
    }
  }
}

void RK_FlatAnnoModel2D::build(const RK_Vector2D& size, const RK_AnnoModel2D& model) {
  std::int32_t right_candidate = -1;
  std::int32_t left_candidate = -1;
  lay_out(size, model, [&](const RK_Annotation2D& annotation, std::int32_t, std::int32_t e) {
    if (annotation.label == "EYES") {
      TakePoint(right_iris, annotation, e, 1);
      TakePoint(left_iris, annotation, e, 5);
    } else if (annotation.label == "RIGHT IRIS") {
      TakePoint(right_iris, annotation, e, 2);
    } else if (annotation.label == "LEFT IRIS") {
      TakePoint(left_iris, annotation, e, 2);
    } else if (annotation.label == "RIGHT EYE") {
      TakePoint(right_candidate, annotation, e, 6);
    } else if (annotation.label == "LEFT EYE") {
      TakePoint(left_candidate, annotation, e, 6);
    }
  });
  // 3. Without irises, the eye candidates.
  if (right_iris == -1 && left_iris == -1) {
    right_iris = right_candidate;
    left_iris = left_candidate;
  }
}

void RK_FlatAnnoModel2D::build_with_fixed(const RK_Vector2D& size, const RK_AnnoModel2D& model,
                                          const RK_List<RK_List<bool>>& flags) {
  fixed.resize(0, 2 * model.used_point_count() - 1);
  lay_out(size, model, [&](const RK_Annotation2D& annotation, std::int32_t a, std::int32_t e) {
    for (std::int32_t i = 0; i < annotation.count(); ++i) {
      fixed[e + 2 * i] = fixed[e + 2 * i + 1] = FlagAt(flags, a, i);
    }
  });
  saved = coords;
}

void RK_FlatAnnoModel2D::restore_fixed() {
  const std::int32_t n = std::min({static_cast<std::int32_t>(fixed.count()), coords.length(), saved.length()});
  for (std::int32_t i = 0; i < n; ++i) {
    if (fixed[i]) coords[i] = saved[i];
  }
}

// The model's annotations are rewritten in place: each starts as a fresh
// annotation (assigned, so the storage it already has is reused).
void RK_FlatAnnoModel2D::to_model(const RK_Vector2D& size, RK_AnnoModel2D& model) const {
  static const RK_Annotation2D fresh;
  model.rewind();
  std::int32_t k = 0;
  for (std::int32_t entry = 0; entry < static_cast<std::int32_t>(count()); ++entry) {
    const RK_FlatAnno2D& flat = (*this)[entry];
    RK_Annotation2D& annotation = model.append_slot();
    annotation = fresh;
    annotation.label = flat.label;
    annotation.open = flat.open;
    annotation.used = true;
    annotation.reserved_flag = true;
    for (std::int32_t i = 0; i < flat.count && k + 1 < coords.length(); ++i, k += 2) {
      annotation.append(RK_Vector2D(coords[k] / size.x, coords[k + 1] / size.y));
    }
  }
}
