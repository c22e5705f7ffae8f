#pragma once
// RK_AnnoModel2D: the set of annotations that describes one face (block size
// 10), with the label lookup, the flat (vector) forms the statistical models
// work on, and the two relabellings to the reduced face layout. The model
// owns its annotations; they keep their addresses while the model lives, and
// clearing or reassigning the model frees them. Copies copy every annotation
// and `code`. Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_List.h"
#include "core/RK_ObjectType.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "fit/RK_Annotation2D.h"

class RK_InStream;

class RK_AnnoModel2D : public RK_ObjectType, public RK_List<RK_Annotation2D> {
 public:
  // code and an empty List record.
  static constexpr std::size_t kMinRecordBytes = 8;
  static constexpr const char* kMakeFaceXMessage = "RK_AnnoModel2D::MakeFaceX() can't make face X";

  RK_AnnoModel2D() : RK_List<RK_Annotation2D>(10) {}
  int type_id() const override { return RK_TYPE_ANNOMODEL2D; }

  // Annotation model record: int32 code, then the List record of annotation
  // records. The annotations are cleared first; a failing read leaves none.
  RK_InStream* read(RK_InStream& in);

  // Index of the first annotation whose label equals `label` (the text is
  // read up to its first NUL or newline and must match the whole label),
  // or -1.
  int find(const char* label) const;
  // Each annotation takes the `used` flag of the first annotation of
  // `other` with an equal label, or false when there is none.
  void copy_used_flags(const RK_AnnoModel2D& other);

  // Resizes `out` to n values (n < 0: twice the points of the used
  // annotations) and fills it with x·size.x, y·size.y of the points of the
  // annotations that have points and, when used_only, are used. Values past
  // n are left out; values the points do not reach stay as they were.
  void flatten(const RK_Vector2D& size, RK_Vector& out, bool used_only, std::int32_t n) const;
  // The reverse: each point of the same annotations, in the same order,
  // becomes (value / size.x, next value / size.y) while `values` lasts.
  void unflatten(const RK_Vector2D& size, const RK_Vector& values, bool used_only);
  // Empties `out` (keeping its elements for reuse) and appends the same
  // points, multiplied by size.
  void collect(const RK_Vector2D& size, RK_List<RK_Vector2D>& out, bool used_only) const;

  // 1: NOSE of 13 points and OUTER MOUTH of 6 and no MOUTH; 2: NOSE of 3
  // points and MOUTH of 4; 0 otherwise (and without NOSE).
  int face_layout() const;
  // Keeps copies of BROW RIDGE, OUTER MOUTH, INNER MOUTH, RIGHT EYE, LEFT
  // EYE, NOSE and FACE, in that order, and drops the rest. Nothing changes
  // for a model already in layout 1 or 2; when one of the seven is missing
  // it writes kMakeFaceXMessage and a newline to the standard error stream
  // and returns false.
  bool make_face_x();
  // Rebuilds the model as layout 1 by taking fixed points of the FACE, BROW
  // RIDGE, NOSE, eye and mouth annotations (fresh annotations with the same
  // label and open flag and fixed anchors; all others dropped). Nothing
  // changes for a model already in layout 1 or 2, nor, returning false, for
  // one whose annotations lack a point the selection takes.
  bool reduce_to_face_x();

  // Number of points of the used annotations.
  std::int32_t used_point_count() const;

  std::int32_t code = 1;

 private:
  // Calls visit(point) for each point of the annotations that have points
  // and, when used_only, are used.
  template <class Model, class Visit>
  static void for_each_point(Model& model, bool used_only, Visit visit);
};
