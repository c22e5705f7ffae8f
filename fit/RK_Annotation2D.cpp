#include "fit/RK_Annotation2D.h"

#include <algorithm>
#include <limits>

#include "core/RK_Record.h"
#include "fit/RK_DragScratch.h"
#include "fit/rk_annotation_fields.h"

namespace {

// p as a curve point, in v's storage.
void StoreAsVector(const RK_Vector2D& p, RK_Vector& v) {
  v.resize(2);
  v[0] = p.x;
  v[1] = p.y;
}

}  // namespace

RK_InStream* RK_Annotation2D::read(RK_InStream& in) {
  if (!in.read_value(code) || !rk_read(in, used) || !rk_read(in, open) || !rk_read(in, reserved_flag)) return nullptr;
  if (!rk_read_annotation_fields(in, label, colour, anchors)) return nullptr;
  return RK_List<RK_Vector2D>::read(in);
}

void RK_Annotation2D::bounds(RK_Vector2D& smallest, RK_Vector2D& largest, RK_Vector2D& size) const {
  const float big = std::numeric_limits<float>::max();
  smallest = RK_Vector2D(big, big);
  largest = RK_Vector2D(-big, -big);
  for (std::int32_t i = 0; i < count(); ++i) {
    const RK_Vector2D& p = (*this)[i];
    smallest = RK_Vector2D(std::min(smallest.x, p.x), std::min(smallest.y, p.y));
    largest = RK_Vector2D(std::max(largest.x, p.x), std::max(largest.y, p.y));
  }
  size = largest - smallest;
}

RK_Vector2D RK_Annotation2D::centre() const {
  RK_Vector2D smallest, largest, size;
  bounds(smallest, largest, size);
  return RK_Vector2D((smallest.x + largest.x) / 2.0f, (smallest.y + largest.y) / 2.0f);
}

bool RK_Annotation2D::drag(std::int32_t index, const RK_Vector2D& target) {
  RK_DragScratch scratch;
  return drag(index, target, scratch);
}

bool RK_Annotation2D::drag(std::int32_t index, const RK_Vector2D& target, RK_DragScratch& scratch) {
  if (index < 0 || index >= count()) return false;
  const RK_Vector2D delta = target - (*this)[index];
  backward_chain(index, scratch.backward.indices);
  follow(scratch.backward, delta);
  forward_chain(index, scratch.forward.indices);
  follow(scratch.forward, delta);
  (*this)[index] = target;
  return true;
}

bool RK_Annotation2D::is_anchor(std::int32_t index) const {
  for (std::int32_t i = 0; i < anchors.count(); ++i) {
    if (anchors[i] == index) return true;
  }
  return false;
}

// From `index` down to the nearest anchor; below point 0 an open curve ends
// and a closed contour goes on from its last point. Coming back round to
// `index` ends the walk as an anchor would.
void RK_Annotation2D::backward_chain(std::int32_t index, std::vector<std::int32_t>& chain) const {
  chain.assign(1, index);
  for (std::int32_t i = index - 1;; --i) {
    if (i < 0) {
      if (open) break;
      i = count() - 1;
    }
    chain.push_back(i);
    if (is_anchor(i) || i == index) break;
  }
}

// From `index` up to the nearest anchor or the last point.
void RK_Annotation2D::forward_chain(std::int32_t index, std::vector<std::int32_t>& chain) const {
  chain.assign(1, index);
  for (std::int32_t i = index + 1; i < count(); ++i) {
    chain.push_back(i);
    if (is_anchor(i)) break;
  }
}

// Every chain point strictly between the ends moves by (1 - t)·delta, t its
// nearest parameter on the degree-1 chord-length curve through the chain.
void RK_Annotation2D::follow(RK_DragChain& chain, const RK_Vector2D& delta) {
  const std::vector<std::int32_t>& indices = chain.indices;
  if (indices.size() <= 2) return;
  chain.points.rewind();
  for (std::int32_t i : indices) StoreAsVector((*this)[i], chain.points.append_slot());
  chain.curve.Fit(chain.points, 1, 0);
  for (std::size_t k = 1; k + 1 < indices.size(); ++k) {
    RK_Vector2D& p = (*this)[indices[k]];
    StoreAsVector(p, chain.query);
    const float t = chain.curve.NearestParameter(chain.query, kDragIterations);
    p = p + (1.0f - t) * delta;
  }
}
