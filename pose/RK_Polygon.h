#pragma once
// RK_PolyVert and RK_Polygon: the corners and polygons of a head mesh
// (RK_Mesh). A corner holds three indices: the vertex, a second index that is
// stored and copied but read by nothing, and the texture coordinate. A
// negative index means "none". A polygon has at most kMaxCorners corners in
// fixed slots; only the first `count` slots are meaningful.
// Plain values with public members, so meshes can be built in memory.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "core/RK_ObjectType.h"

class RK_PolyVert {
 public:
  // Three int32 indices.
  static constexpr std::size_t kMinRecordBytes = 12;

  RK_PolyVert() = default;
  RK_PolyVert(std::int32_t vertex_, std::int32_t second_, std::int32_t texture_)
      : vertex(vertex_), second(second_), texture(texture_) {}
  RK_PolyVert(const RK_PolyVert&) = default;
  RK_PolyVert& operator=(const RK_PolyVert&) = default;
  virtual ~RK_PolyVert() = default;

  // Corner record: vertex, second and texture index as int32.
  RK_InStream* read(RK_InStream& in);

  std::int32_t vertex = -1;
  std::int32_t second = -1;
  std::int32_t texture = -1;
};

class RK_Polygon : public RK_ObjectType {
 public:
  static constexpr std::int32_t kMaxCorners = 5;
  // The int32 corner count of a polygon without corners.
  static constexpr std::size_t kMinRecordBytes = 4;

  int type_id() const override { return RK_TYPE_POLYGON; }

  // Adds a corner; false (nothing changed) when all slots are taken.
  bool add(const RK_PolyVert& corner);

  // Polygon record: int32 corner count, then that many corner records. A
  // count below 0 or above kMaxCorners fails the read.
  RK_InStream* read(RK_InStream& in);

  RK_PolyVert corners[kMaxCorners];
  std::int32_t count = 0;
};
