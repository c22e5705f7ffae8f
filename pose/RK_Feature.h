#pragma once
// RK_Boundary and RK_Feature: the named parts of a head mesh.
//
// An RK_Boundary is a list of vertex indices; no record fills one, so the
// boundary lists of features and meshes stay empty.
// An RK_Feature is the list of the indices of its polygons in the mesh's
// polygon list, with a label, a visible byte (only visible features count
// for the mesh's bounding box), a material and its boundaries. It owns all
// of them; copies copy every member. Thread safety: none (one engine, one
// thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_String.h"
#include "pose/RK_Material.h"

class RK_Boundary : public RK_List<unsigned int> {};

class RK_Feature : public RK_List<unsigned int> {
 public:
  // number, visible byte, an empty label, a material and an empty index list.
  static constexpr std::size_t kMinRecordBytes =
      4 + 1 + RK_String::kMinRecordBytes + RK_Material::kMinRecordBytes + 4;

  // Feature record: int32 number, the visible byte, the label's string
  // record, the material record, then the List record of uint32 polygon
  // indices. Null at the first failing field.
  RK_InStream* read(RK_InStream& in);

  std::int32_t number = 0;
  RK_String label = "No label";
  std::uint8_t visible = 1;
  RK_Material material;
  RK_List<RK_Boundary> boundaries;
};
