#pragma once
// RK_Annotation2D: one labelled, ordered list of 2-D points (the outline of
// an eye, the nose, ...), in normalised image coordinates unless its owner
// says otherwise. The points are the RK_List base (block size 10), so their
// addresses stay fixed while the annotation lives; the annotation owns them,
// its label and its anchor list, and copies copy all of them.
//
// `anchors` lists the points that stay put when a neighbouring point is
// dragged; `open` tells an open curve from a closed contour; `used` selects
// the annotation for flattening and fitting. `code`, `reserved_flag` and
// `colour` are carried, copied and stored, not interpreted here.
// Thread safety: none (one engine, one thread).

#include <cstdint>
#include <vector>

#include "core/RK_List.h"
#include "core/RK_ObjectType.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "image/RK_Colour.h"

class RK_InStream;
struct RK_DragChain;
struct RK_DragScratch;

class RK_Annotation2D : public RK_ObjectType, public RK_List<RK_Vector2D> {
 public:
  // code, three flags, an empty string, three colour bytes, two empty lists.
  static constexpr std::size_t kMinRecordBytes = 4 + 3 + RK_String::kMinRecordBytes + 3 + 4 + 4;
  // Iterations of the nearest-parameter search in drag().
  static constexpr std::int32_t kDragIterations = 50;

  RK_Annotation2D() : RK_List<RK_Vector2D>(10) {}
  int type_id() const override { return RK_TYPE_ANNOTATION2D; }

  // Annotation record: int32 code, bytes used, open, reserved_flag, the
  // label's string record, three colour bytes (channel 3 keeps its value),
  // the anchors' List record and the points' List record. Null at the first
  // failing field; the colour bytes alone may come up short without failing
  // here (the stream then fails at the anchors).
  RK_InStream* read(RK_InStream& in);

  // Smallest corner, largest corner and their difference. Without points
  // the corners are the largest float and its negation.
  void bounds(RK_Vector2D& smallest, RK_Vector2D& largest, RK_Vector2D& size) const;
  // The centre of the bounding box; (0, 0) without points.
  RK_Vector2D centre() const;
  // Moves point `index` to `target`; its neighbours on either side follow up
  // to the nearest anchor, each by (1 - t) of the move, where t is its
  // position along a chord-length curve from the dragged point (0) to the
  // anchor (1). Backwards the walk wraps round a closed contour; it also ends
  // when it comes back to the dragged point (a contour without anchors).
  // False, nothing moved, for an index outside the points.
  bool drag(std::int32_t index, const RK_Vector2D& target);
  // The same drag worked in the caller's `scratch`, which a caller that
  // drags again and again keeps so that its drags allocate (next to) nothing.
  bool drag(std::int32_t index, const RK_Vector2D& target, RK_DragScratch& scratch);

  std::int32_t code = 1;
  RK_String label = "NONE";
  RK_List<int> anchors{4};
  bool reserved_flag = true;
  bool open = true;
  bool used = true;
  RK_Colour colour{0, 0, 255, 255};

 private:
  bool is_anchor(std::int32_t index) const;
  void backward_chain(std::int32_t index, std::vector<std::int32_t>& chain) const;
  void forward_chain(std::int32_t index, std::vector<std::int32_t>& chain) const;
  void follow(RK_DragChain& chain, const RK_Vector2D& delta);
};
