/*
 * Assembles a complete pose set from one mean 3-D face: a lifter with one entry per grid rotation,
 * a triangulated face mask, and small filler members. BuildPoseSet fills the lifter first, since
 * only that step can fail, then the head mesh, then the members derived from it. The code rests on
 * one numbering: mesh vertices, texture points and vertex lists all run through the leading
 * annotations in order and through the points of each, so an index means the same landmark
 * everywhere. A change to that order has to be made in all of them together.
 */
#include "tools/model_pack/PoseSetBuilder.h"

#include <cmath>

#include "fit/RK_IndexedAnnotation.h"
#include "tools/model_pack/ConverterBuilder.h"
#include "tools/model_pack/Triangulation.h"

namespace {

constexpr int kMeshAnnotations = RK_PoseSet::kEstimatorAnnotations;
// Side of the filler images, each of a single colour.
constexpr int kImageSide = 8;

// The frontal picture's points of the first seven annotations.
std::vector<RK_Vector2D> MaskTexture(const MeanFace3D& face) {
  const RK_AnnoModel2D frontal = OutputTemplate(face);
  std::vector<RK_Vector2D> texture;
  for (std::int32_t a = 0; a < kMeshAnnotations; ++a) {
    for (std::int32_t p = 0; p < frontal[a].count(); ++p) texture.push_back(frontal[a][p]);
  }
  return texture;
}

RK_AnnoModel2D3D PoseModel(const MeanFace3D& face) {
  RK_AnnoModel2D3D model;
  // Assigns only the 2-D base part of the model; the 3-D lists are added below, one per annotation
  // in the same order.
  static_cast<RK_AnnoModel2D&>(model) = OutputTemplate(face);
  for (const std::vector<RK_Vector3D>& points : OutputPoints3D(face)) {
    RK_List<RK_Vector3D>& list = model.points3d.append_slot();
    for (const RK_Vector3D& p : points) list.append(p);
  }
  return model;
}

// Each vertex on its own landmark, in a mesh triangle that holds it.
RK_Array<RK_Barys> OwnLandmarks(const RK_Mesh& mesh) {
  RK_Array<RK_Barys> table;
  // The bounds are first and last index, both inclusive, hence the - 1.
  table.resize(0, mesh.vertices.count() - 1);
  for (std::int32_t p = 0; p < mesh.polygons.count(); ++p) {
    const RK_Polygon& polygon = mesh.polygons[p];
    for (int k = 0; k < 3; ++k) {
      const std::int32_t v = polygon.corners[k].vertex;
      table[v] = RK_Barys(1.0f, 0.0f, 0.0f,
                          RK_TRIANGLE(v, polygon.corners[(k + 1) % 3].vertex, polygon.corners[(k + 2) % 3].vertex));
    }
  }
  return table;
}

// `flat` shapes of the pictures at `rotations` aligned to the picture at
// rotation 0, in the output layout or, when `reduced`, the reduced one.
RK_List<RK_Vector> AlignedPictures(const MeanFace3D& face, const std::vector<RK_Vector3D>& rotations, bool reduced,
                                   RK_Vector& reference) {
  // One function makes both the reference and the shapes, so the reduction applies to both or to
  // neither and their lengths agree.
  const auto flat = [&](const RK_Vector3D& r) {
    RK_AnnoModel2D picture = PictureOf(face, r);
    if (reduced) picture.reduce_to_face_x();
    return FrameFlat(picture);
  };
  reference = flat(RK_Vector3D(0, 0, 0));
  RK_List<RK_Vector> shapes;
  for (const RK_Vector3D& r : rotations) shapes.append(AlignedTo(flat(r), reference));
  return shapes;
}

// Entry k of the pose models, rotations, barycentric tables and both shape lists belongs to
// rotation k, so all of them follow the order of GridRotations. The pose models are identical;
// only the rotations and the aligned shapes differ between poses.
bool FillLifter(const MeanFace3D& face, const PoseGrid& grid, RK_PoseLifter& lifter) {
  lifter.mesh = FaceMaskMesh(face);
  const std::vector<RK_Vector3D> rotations = GridRotations(grid);
  lifter.barycentric_tables.resize(0, static_cast<std::int32_t>(rotations.size()) - 1);
  for (std::size_t k = 0; k < rotations.size(); ++k) {
    lifter.pose_models.append(PoseModel(face));
    lifter.rotations.append(rotations[k]);
    lifter.barycentric_tables[static_cast<std::int32_t>(k)] = OwnLandmarks(lifter.mesh);
  }
  // The array leaves its pixels as the allocator hands them out; a stored
  // image must not carry whatever memory held before.
  RK_Array2D<unsigned char> pose_image(kImageSide, kImageSide);
  for (std::int32_t r = 0; r < kImageSide; ++r) {
    for (std::int32_t c = 0; c < kImageSide; ++c) pose_image[r][c] = 0;
  }
  lifter.pose_images.append(pose_image);
  lifter.pose_image_ids.append(0);
  RK_Vector reference, second_reference;
  const RK_List<RK_Vector> shapes = AlignedPictures(face, rotations, false, reference);
  const RK_List<RK_Vector> second = AlignedPictures(face, rotations, true, second_reference);
  // SetShapes has the final word on whether the shapes are accepted, and its answer is the result
  // of the whole build.
  return lifter.SetShapes(shapes, reference, second, second_reference);
}

RK_Image PlainImage(std::uint8_t first_byte) {
  RK_Image image(kImageSide, kImageSide);
  for (std::int32_t r = 0; r < kImageSide; ++r) {
    for (std::int32_t c = 0; c < kImageSide; ++c) image[r][c] = RK_Colour(first_byte, 128, 128, 255);
  }
  return image;
}

// The vertices of annotation `a` of the first seven.
std::vector<unsigned> VerticesOf(const MeanFace3D& face, int a) {
  const RK_AnnoModel2D frontal = OutputTemplate(face);
  unsigned first = 0;
  for (int k = 0; k < a; ++k) first += static_cast<unsigned>(frontal[k].count());
  std::vector<unsigned> vertices;
  for (std::int32_t p = 0; p < frontal[a].count(); ++p) vertices.push_back(first + static_cast<unsigned>(p));
  return vertices;
}

// Reads set.head_mesh, which must therefore be filled before this call. The shape model takes its
// mesh and its points from there, so the two agree in count and order.
void FillCarriedMembers(const MeanFace3D& face, RK_PoseSet& set) {
  RK_IndexedAnnotation outline;
  outline.label = "FACE";
  for (unsigned v : VerticesOf(face, 0)) outline.append(v);
  set.spm.annotations.append(outline);
  set.shape_model.mesh = set.head_mesh;
  set.shape_model.points.resize(0, set.head_mesh.vertices.count() - 1);
  for (std::int32_t v = 0; v < set.head_mesh.vertices.count(); ++v) set.shape_model.points[v] = set.head_mesh.vertices[v];
  const RK_AnnoModel2D frontal = OutputTemplate(face);
  for (unsigned v : VerticesOf(face, frontal.find("RIGHT EYE"))) set.v1.append(v);
  for (unsigned v : VerticesOf(face, frontal.find("LEFT EYE"))) set.v1.append(v);
  for (unsigned v : VerticesOf(face, frontal.find("OUTER MOUTH"))) set.v2.append(v);
  set.model_images[0] = PlainImage(200);
  set.model_images[1] = PlainImage(255);
  set.model_images[2] = PlainImage(100);
  set.model_images[3] = PlainImage(50);
}

}  // namespace

// Steps are counted in integers and multiplied out, so no error builds up and the frontal rotation
// is exactly zero. The default grid has 13 yaws times 7 pitches, 91 rotations, with the frontal
// one at index 6 * 7 + 3 = 45. Steps must not be zero.
std::vector<RK_Vector3D> GridRotations(const PoseGrid& grid) {
  std::vector<RK_Vector3D> rotations;
  // Rounded, since a float quotient just below a whole number would lose a step on each side if
  // truncated.
  const int yaw_steps = static_cast<int>(std::lround(grid.yaw_limit / grid.yaw_step));
  const int pitch_steps = static_cast<int>(std::lround(grid.pitch_limit / grid.pitch_step));
  for (int y = -yaw_steps; y <= yaw_steps; ++y) {
    for (int x = -pitch_steps; x <= pitch_steps; ++x) {
      rotations.emplace_back(grid.pitch_step * static_cast<float>(x), grid.yaw_step * static_cast<float>(y), 0.0f);
    }
  }
  return rotations;
}

RK_Mesh FaceMaskMesh(const MeanFace3D& face) {
  RK_Mesh mesh;
  mesh.version = 3;
  mesh.name = "face mask";
  const std::vector<std::vector<RK_Vector3D>> points = OutputPoints3D(face);
  for (int a = 0; a < kMeshAnnotations; ++a) {
    for (const RK_Vector3D& p : points[static_cast<std::size_t>(a)]) mesh.vertices.append(p);
  }
  const std::vector<RK_Vector2D> texture = MaskTexture(face);
  for (const RK_Vector2D& t : texture) mesh.texture_coords.append(t);
  RK_Feature skin;
  skin.label = "SKIN";
  // The triangulation is made on the flat frontal points, and its indices are then used for the
  // 3-D vertices of the same number.
  for (const Triangle& t : DelaunayTriangles(texture)) {
    RK_Polygon polygon;
    for (int v : t) polygon.add(RK_PolyVert(v, -1, v));
    // The count is read before the polygon is appended, so it is the index the polygon is about to
    // get. In the other order every entry would be one too high.
    skin.append(static_cast<unsigned>(mesh.polygons.count()));
    mesh.polygons.append(polygon);
  }
  mesh.features.append(skin);
  mesh.texture = PlainImage(128);
  mesh.has_texture = 1;
  mesh.ComputeBox();
  return mesh;
}

// The set has to be fresh because its lists are appended to, not replaced. On failure the lifter
// is left partly or wholly filled and the other members are untouched.
bool BuildPoseSet(const MeanFace3D& face, const PoseGrid& grid, const RK_Sampler2D& sampler, RK_PoseSet& set) {
  if (!FillLifter(face, grid, set.lifter)) return false;
  set.head_mesh = FaceMaskMesh(face);
  FillCarriedMembers(face, set);
  for (RK_Sampler2D& s : set.samplers) s = sampler;
  return true;
}
