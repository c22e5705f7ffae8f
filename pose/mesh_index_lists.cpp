// The three index-list builders of RK_Mesh. They share one walk: one empty
// list per element of the indexed collection, then every corner of every
// polygon in order, adding indices that a list does not hold yet (a linear
// search, so each list keeps its values in order of first appearance).
#include <cstdint>
#include <initializer_list>

#include "pose/RK_Mesh.h"

namespace {

void add_once(RK_List<unsigned int>& list, std::int32_t value) {
  const unsigned int index = static_cast<unsigned int>(value);
  for (std::int32_t i = 0; i < list.count(); ++i) {
    if (list[i] == index) return;
  }
  list.append(index);
}

// Calls visit(polygon, k, lists) for corner k of each polygon, in order,
// after giving `lists` one empty list per indexed element.
template <class Visit>
void walk_corners(const RK_List<RK_Polygon>& polygons, std::int32_t list_count, RK_IndexLists& lists, Visit visit) {
  lists.clear();
  for (std::int32_t i = 0; i < list_count; ++i) lists.append_slot().clear();
  for (std::int32_t p = 0; p < polygons.count(); ++p) {
    for (std::int32_t k = 0; k < polygons[p].count; ++k) visit(polygons[p], k, lists);
  }
}

}  // namespace

void RK_Mesh::NeighbourLists(RK_IndexLists& lists) const {
  walk_corners(polygons, vertices.count(), lists, [](const RK_Polygon& polygon, std::int32_t k, RK_IndexLists& out) {
    const std::int32_t n = polygon.count;
    const std::int32_t vertex = polygon.corners[k].vertex;
    if (vertex < 0) return;
    for (std::int32_t other : {polygon.corners[(k + n - 1) % n].vertex, polygon.corners[(k + 1) % n].vertex}) {
      if (other >= 0) add_once(out[vertex], other);
    }
  });
}

void RK_Mesh::TextureToVertexLists(RK_IndexLists& lists) const {
  walk_corners(polygons, texture_coords.count(), lists,
               [](const RK_Polygon& polygon, std::int32_t k, RK_IndexLists& out) {
                 const RK_PolyVert& corner = polygon.corners[k];
                 if (corner.vertex >= 0 && corner.texture >= 0) add_once(out[corner.texture], corner.vertex);
               });
}

void RK_Mesh::VertexToTextureLists(RK_IndexLists& lists) const {
  walk_corners(polygons, vertices.count(), lists, [](const RK_Polygon& polygon, std::int32_t k, RK_IndexLists& out) {
    const RK_PolyVert& corner = polygon.corners[k];
    if (corner.vertex >= 0 && corner.texture >= 0) add_once(out[corner.vertex], corner.texture);
  });
}
