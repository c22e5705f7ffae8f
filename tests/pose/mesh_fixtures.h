#pragma once
// A tiny head mesh for the pose tests (and for synthetic data files built
// from it): six vertices, four texture coordinates, polygons of one to five
// corners, a visible feature and an invisible one.
//
//   polygon 0: triangle  (v0 t0) (v1 t1) (v2 t2)
//   polygon 1: quad      (v1 t1) (v3 t3) (v4 -)  (v2 t2)   shares edge v1-v2 with 0
//   polygon 2: one corner (v5 t3)
//   polygon 3: two corners (v4 t0) (v5 -)
//   polygon 4: pentagon  (v0 t0) (v3 t3) (- t1) (v4 t2) (v2 t2)
//   "SKIN" (visible) holds polygons 0 and 1; "HIDDEN" (invisible) 2, 3, 4.
// Vertex 5 lies far out at (9, 9, 9) and only the invisible feature reaches
// it, so the bounding box is (0, 0, -1) .. (2, 2, 1).

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "image/RK_Image.h"
#include "pose/RK_Mesh.h"

inline RK_Polygon MakePolygon(std::initializer_list<std::pair<std::int32_t, std::int32_t>> corners) {
  RK_Polygon polygon;
  std::int32_t second = 100;
  for (const auto& corner : corners) polygon.add(RK_PolyVert(corner.first, second++, corner.second));
  return polygon;
}

inline RK_Feature MakeFeature(const char* label, bool visible, std::initializer_list<unsigned int> polygons) {
  RK_Feature feature;
  feature.label = label;
  feature.visible = visible ? 1 : 0;
  for (unsigned int p : polygons) feature.append(p);
  return feature;
}

// A 2 by 3 texture with a different colour in every pixel.
inline RK_Image TinyTexture() {
  RK_Image image(2, 3);
  for (std::int32_t r = 0; r < 2; ++r) {
    for (std::int32_t c = 0; c < 3; ++c) {
      image[r][c] = RK_Colour(static_cast<std::uint8_t>(10 * r + c), static_cast<std::uint8_t>(50 + c), 200, 255);
    }
  }
  return image;
}

inline RK_Mesh TinyMesh(bool with_texture) {
  RK_Mesh mesh;
  mesh.version = 3;
  mesh.name = "tiny head";
  for (const RK_Vector3D& v : {RK_Vector3D(0, 0, 0), RK_Vector3D(1, 0, 0), RK_Vector3D(0, 1, 0), RK_Vector3D(2, 0, 1),
                               RK_Vector3D(1, 2, -1), RK_Vector3D(9, 9, 9)}) {
    mesh.vertices.append(v);
  }
  for (const RK_Vector2D& t : {RK_Vector2D(0, 0), RK_Vector2D(1, 0), RK_Vector2D(0, 1), RK_Vector2D(1, 1)}) {
    mesh.texture_coords.append(t);
  }
  mesh.second_vectors.append(RK_Vector3D(0.5f, -0.5f, 0.25f));
  mesh.second_vectors.append(RK_Vector3D(-3, 4, 5));
  mesh.polygons.append(MakePolygon({{0, 0}, {1, 1}, {2, 2}}));
  mesh.polygons.append(MakePolygon({{1, 1}, {3, 3}, {4, -1}, {2, 2}}));
  mesh.polygons.append(MakePolygon({{5, 3}}));
  mesh.polygons.append(MakePolygon({{4, 0}, {5, -1}}));
  mesh.polygons.append(MakePolygon({{0, 0}, {3, 3}, {-1, 1}, {4, 2}, {2, 2}}));
  RK_Feature skin = MakeFeature("SKIN", true, {0, 1});
  skin.number = 7;
  skin.material.first_scalar = 64.0f;
  skin.material.flags[2] = 1;
  skin.material.number = 3;
  skin.material.flag = 1;
  skin.material.vector = RK_Vector3D(0.1f, 0.3f, 0.5f);
  mesh.features.append(skin);
  mesh.features.append(MakeFeature("HIDDEN", false, {2, 3, 4}));
  if (with_texture) {
    mesh.texture = TinyTexture();
    mesh.has_texture = 1;
  }
  mesh.ComputeBox();
  return mesh;
}
