#include "pose/RK_Mesh.h"

#include <algorithm>

namespace {

// A negative index means "none"; any other must index a list of `size`.
bool index_ok(std::int32_t index, std::int32_t size) { return index < size; }

bool corners_ok(const RK_Polygon& polygon, std::int32_t vertex_count, std::int32_t texture_count) {
  for (std::int32_t k = 0; k < polygon.count; ++k) {
    const RK_PolyVert& corner = polygon.corners[k];
    if (!index_ok(corner.vertex, vertex_count) || !index_ok(corner.texture, texture_count)) return false;
  }
  return true;
}

bool polygon_indices_ok(const RK_Feature& feature, std::int32_t polygon_count) {
  for (std::int32_t i = 0; i < feature.count(); ++i) {
    if (feature[i] >= static_cast<unsigned int>(polygon_count)) return false;
  }
  return true;
}

}  // namespace

RK_InStream* RK_Mesh::Read(RK_InStream& in) {
  if (!in.read_value(version) || !name.read(in) || !ReadLists(in) || !in.read_value(has_texture)) return nullptr;
  if (has_texture != 0 && !texture.ReadCompressed(in)) return nullptr;
  if (!IndicesInRange()) return nullptr;
  ComputeBox();
  return &in;
}

// The second vector list precedes the texture coordinates in the record.
RK_InStream* RK_Mesh::ReadLists(RK_InStream& in) {
  if (!vertices.read(in) || !second_vectors.read(in) || !texture_coords.read(in)) return nullptr;
  if (!polygons.read(in)) return nullptr;
  return features.read(in);
}

bool RK_Mesh::IndicesInRange() const {
  for (std::int32_t p = 0; p < polygons.count(); ++p) {
    if (!corners_ok(polygons[p], vertices.count(), texture_coords.count())) return false;
  }
  for (std::int32_t f = 0; f < features.count(); ++f) {
    if (!polygon_indices_ok(features[f], polygons.count())) return false;
  }
  return true;
}

void RK_Mesh::ComputeBox() {
  if (vertices.count() == 0) return;
  box_min = RK_Vector3D(kBoxStart, kBoxStart, kBoxStart);
  box_max = -box_min;
  for (std::int32_t f = 0; f < features.count(); ++f) {
    const RK_Feature& feature = features[f];
    if (feature.visible == 0) continue;
    for (std::int32_t i = 0; i < feature.count(); ++i) {
      const RK_Polygon& polygon = polygons[static_cast<std::int32_t>(feature[i])];
      for (std::int32_t k = 0; k < polygon.count; ++k) {
        if (polygon.corners[k].vertex >= 0) Extend(vertices[polygon.corners[k].vertex]);
      }
    }
  }
  box_extent = box_max - box_min;
  box_centre = (box_max + box_min) / 2.0f;
}

void RK_Mesh::Extend(const RK_Vector3D& v) {
  box_min = RK_Vector3D(std::min(box_min.x, v.x), std::min(box_min.y, v.y), std::min(box_min.z, v.z));
  box_max = RK_Vector3D(std::max(box_max.x, v.x), std::max(box_max.y, v.y), std::max(box_max.z, v.z));
}

void RK_Mesh::Whiten() {
  for (std::int32_t f = 0; f < features.count(); ++f) features[f].material.MakeWhite();
}
