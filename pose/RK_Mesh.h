#pragma once
// RK_Mesh: the textured 3-D polygon mesh of a head: vertices, texture
// coordinates (fractions of the texture image), polygons whose corners index
// both, named features that group polygons and carry materials, an optional
// texture image and the bounding box of the vertices the visible features
// reach.
//
// A mesh read from its record has every vertex and texture index of its
// polygons below the size of the list it indexes (negative means "none") and
// every feature polygon index below the polygon count, so the operations
// below index without checks. A mesh built in memory must keep the same
// rule (IndicesInRange says whether it does).
//
// The mesh owns all its members; copying a mesh copies every member. The
// list builders fill lists owned by their caller.
// Thread safety: none (one engine, one thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_ObjectType.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "image/RK_Image.h"
#include "pose/RK_Feature.h"
#include "pose/RK_Polygon.h"

// For each element of one collection, the distinct indices into another.
using RK_IndexLists = RK_List<RK_List<unsigned int>>;

class RK_Mesh : public RK_ObjectType {
 public:
  // The box's starting minimum; the maximum starts at its negation.
  static constexpr float kBoxStart = 3.4028235e38f;
  // version, an empty name, five empty lists and the has-texture byte.
  static constexpr std::size_t kMinRecordBytes = 4 + RK_String::kMinRecordBytes + 5 * 4 + 1;

  int type_id() const override { return RK_TYPE_MESH; }

  // Mesh record: version, name, vertices, the second vector list, texture
  // coordinates (in that order), polygons, features, the has-texture byte
  // and, only when that byte is not 0, the compressed texture image. Fails
  // on any short or failing member and on out-of-range indices (see above);
  // on success the bounding box is recomputed.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // True when every polygon corner's vertex and texture index is negative or
  // below the size of its list and every feature polygon index is below the
  // polygon count.
  bool IndicesInRange() const;

  // Recomputes the box from the vertices the visible features' polygons
  // reach. Nothing changes without vertices; without any visible vertex the
  // box keeps its starting values (minimum kBoxStart, maximum -kBoxStart).
  void ComputeBox();

  // Each builder clears `lists`, makes one list per vertex (or texture
  // coordinate) and fills it with distinct indices in order of first use,
  // walking the polygons and their corners in order.
  // For each vertex, the vertices joined to it by a polygon edge.
  void NeighbourLists(RK_IndexLists& lists) const;
  // For each texture coordinate, the vertices whose corners use it.
  void TextureToVertexLists(RK_IndexLists& lists) const;
  // For each vertex, the texture coordinates its corners use.
  void VertexToTextureLists(RK_IndexLists& lists) const;

  // Gives every feature the white material (RK_Material::MakeWhite).
  void Whiten();

  std::int32_t version = 1;
  RK_String name;
  RK_List<RK_Vector3D> vertices;
  RK_List<RK_Vector2D> texture_coords;
  RK_List<RK_Vector3D> second_vectors;
  RK_List<RK_Polygon> polygons;
  RK_List<RK_Vector3D> third_vectors;
  RK_List<RK_Feature> features;
  RK_Image texture;
  std::uint8_t has_texture = 0;
  RK_List<RK_Boundary> boundaries;
  RK_Vector3D box_min;
  RK_Vector3D box_max;
  RK_Vector3D box_extent;
  RK_Vector3D box_centre;

 private:
  RK_InStream* ReadLists(RK_InStream& in);
  void Extend(const RK_Vector3D& v);
};
