#include "tools/writers/mesh_writers.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "tools/writers/core_writers.h"
#include "tools/writers/image_writers.h"
#include "tools/writers/numeric_writers.h"

void rk_write(RK_OutStream& out, const RK_PolyVert& corner) {
  for (std::int32_t index : {corner.vertex, corner.second, corner.texture}) out.write_value(index);
}

void rk_write(RK_OutStream& out, const RK_Polygon& polygon) {
  out.write_value(polygon.count);
  const std::int32_t filled = std::min(polygon.count, RK_Polygon::kMaxCorners);
  for (std::int32_t k = 0; k < filled; ++k) rk_write(out, polygon.corners[k]);
}

void rk_write(RK_OutStream& out, const RK_Material& material) {
  out.write_value(material.version);
  out.write_value(material.first_scalar);
  out.write_value(material.second_scalar);
  out.write(material.flags, sizeof material.flags);
  out.write_value(material.flag);
  out.write_value(material.number);
  for (const RK_Vector* colour :
       {&material.first_colour, &material.second_colour, &material.third_colour, &material.fourth_colour}) {
    rk_write(out, *colour);
  }
  rk_write(out, material.vector);
}

void rk_write(RK_OutStream& out, const RK_Feature& feature) {
  out.write_value(feature.number);
  out.write_value(feature.visible);
  rk_write(out, feature.label);
  rk_write(out, feature.material);
  rk_write(out, static_cast<const RK_List<unsigned int>&>(feature));
}

bool rk_write(RK_OutStream& out, const RK_Mesh& mesh) {
  out.write_value(mesh.version);
  rk_write(out, mesh.name);
  rk_write(out, mesh.vertices);
  rk_write(out, mesh.second_vectors);
  rk_write(out, mesh.texture_coords);
  rk_write(out, mesh.polygons);
  rk_write(out, mesh.features);
  out.write_value(mesh.has_texture);
  return mesh.has_texture == 0 || rk_write(out, mesh.texture);
}
