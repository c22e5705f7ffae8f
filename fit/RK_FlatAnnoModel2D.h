#pragma once
// RK_FlatAnnoModel2D: an annotation model laid out flat for the statistical
// models. Its array base holds one RK_FlatAnno2D (label, point count, open
// flag) per used annotation, in model order; `coords` holds x0, y0, x1, y1,
// ... of all their points in pixels (normalised coordinates times a size
// vector). `work` has the length of `coords` and belongs to its users.
// `right_iris` and `left_iris` are the indices in `coords` of the x of the
// right and left iris (or eye) point, or -1. A model built with fixed flags
// also keeps `saved`, a copy of `coords`, and `fixed`, one flag per value of
// `coords`, so restore_fixed can put the fixed values back after a fit.
// The flat model owns all of these; it keeps no reference to the annotation
// model it was built from. Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_List.h"
#include "core/RK_String.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_AnnoModel2D.h"

class RK_FlatAnno2D {
 public:
  virtual ~RK_FlatAnno2D() = default;

  RK_String label;
  std::int32_t count = 0;
  bool open = true;
};

class RK_FlatAnnoModel2D : public RK_Array<RK_FlatAnno2D> {
 public:
  // Lays out the used annotations of `model` over `size` and finds the iris
  // points: EYES gives its points 1 and 5, RIGHT IRIS and LEFT IRIS their
  // point 2; when neither side is found that way, point 6 of RIGHT EYE and
  // of LEFT EYE. A point the annotation does not have is not taken.
  void build(const RK_Vector2D& size, const RK_AnnoModel2D& model);
  // Lays out the used annotations like build (no iris search: both -1);
  // `fixed` gets flags[a][j] twice (x, y) for point j of annotation a of the
  // model (false where the flags list is shorter) and `saved` a copy of
  // `coords`.
  void build_with_fixed(const RK_Vector2D& size, const RK_AnnoModel2D& model, const RK_List<RK_List<bool>>& flags);
  // coords[i] = saved[i] wherever fixed[i] is set.
  void restore_fixed();
  // Makes `model` one used annotation per entry (label, open flag,
  // reserved_flag true, the entry's points from `coords` divided by size,
  // everything else as a fresh annotation), reusing the annotations it
  // holds; the model's code is kept.
  void to_model(const RK_Vector2D& size, RK_AnnoModel2D& model) const;

  RK_Vector coords;
  RK_Vector work;
  std::int32_t right_iris = -1;
  std::int32_t left_iris = -1;
  RK_Vector saved;
  RK_Array<bool> fixed;

 private:
  // Sizes the entries, coords and work for the used annotations and resets
  // the iris indices, then calls visit(annotation, model index, e) for each
  // used annotation after filling its entry and before appending its points
  // at coords index e.
  template <class Visit>
  void lay_out(const RK_Vector2D& size, const RK_AnnoModel2D& model, Visit visit);
};
