#pragma once
// RK_PoseLifter: the stored head poses of the pose set and the pose index
// the pipeline asks of them. Each pose k has a pose model (2-D texture
// positions with their 3-D points on the lifter mesh), a rotation (degrees
// about x, y and z), and a pose shape: the pose's flat landmark vector
// x0, y0, x1, y1, ... already aligned to the frontal reference shape.
// PoseIndex finds the pose shape nearest to a fitted face.
//
// Reading runs record items 1 to 7, the load-time derivations (vertex list
// sets, projected pose models, rotation lookup grid, the barycentric tables
// when their count differs from the rotation count, texture polygon map,
// and for records older than version 4 the pose shapes and reference
// shapes, projected through RK_RenderDIB), then, for version 4, items 8 to
// 11. The two expensive derivations write progress lines (barycentric
// tables on the standard error stream, pose shapes on the standard output
// stream).
// Beyond short reads and failing members, a read also refuses what would
// break the pose index or the derivations: a pose-model count other than
// the rotation count, a rotation with a component that is not finite or
// beyond kMaxAngle degrees (the lookup grid is sized by them), a pose-shape
// count other than the rotation count and a pose shape of another length
// than the reference shape (stored or built), and a record whose expensive
// derivations would exceed kMaxBarycentricEntries or kMaxDerivationWork, so
// that no file can make a load take minutes or its tables outgrow memory.
//
// The lifter owns all its members. The pose shapes and reference shapes are
// read-only from outside: they change only through Read or SetShapes, which
// both keep the invariant above. Thread safety: none (one engine, one
// thread).

#include <cstddef>
#include <cstdint>

#include "core/RK_Array.h"
#include "core/RK_Array2D.h"
#include "core/RK_Barys.h"
#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_Transform2D.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_AnnoModel2D.h"
#include "pose/RK_AnnoModel2D3D.h"
#include "pose/RK_Mesh.h"
#include "pose/RK_RenderDIB.h"

class RK_PoseLifter {
 public:
  // What every lifter is after a read, whatever version its record had.
  static constexpr std::int32_t kVersion = 4;
  // Records from these versions carry the barycentric tables, the pose
  // image ids and the pose shapes.
  static constexpr std::int32_t kBarysVersion = 2;
  static constexpr std::int32_t kImageIdsVersion = 3;
  static constexpr std::int32_t kShapesVersion = 4;
  // The largest rotation component a record may hold, in degrees.
  static constexpr float kMaxAngle = 360.0f;
  // The lookup grid's step in degrees, and the texture polygon map's size.
  static constexpr float kGridStep = 5.0f;
  static constexpr std::int32_t kMapSize = 256;
  // The starting best distance and the largest component of an empty table.
  static constexpr float kLargest = 3.4028235e38f;
  // The raster the pose shapes are projected into, and its background.
  static constexpr std::int32_t kShapeFrame = 512;
  // Limits on what a record may ask of the expensive derivations. The
  // barycentric tables hold rotations × vertices entries; the work counts,
  // over the poses that need a derivation, (vertices + landmarks) ×
  // landmarks, which bounds the triangulation, the point-in-triangle walk
  // and the projections. A head mesh of a few thousand vertices with a
  // hundred landmarks and a few dozen poses stays well below both.
  static constexpr std::int64_t kMaxBarycentricEntries = 1 << 20;
  static constexpr std::int64_t kMaxDerivationWork = std::int64_t{1} << 25;
  // Version, four empty lists, the smallest mesh record.
  static constexpr std::size_t kMinRecordBytes = 4 + 3 * 4 + RK_Mesh::kMinRecordBytes;

  virtual ~RK_PoseLifter() = default;

  // Pose-lifter record: version, pose models, rotation table, lifter mesh,
  // pose images; from version 2 the barycentric tables (int32 count, then
  // Array records of RK_Barys); from version 3 the pose image ids (0, 1, ...
  // for older records); then the load-time derivations; then the pose
  // shapes, the reference shape, the second pose shapes and the second
  // reference shape. Null at the first failure (see above); `version`
  // becomes kVersion on success.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // The index of the pose shape nearest to `fitted` (point coordinates in
  // fractions of `image_size`, width and height in pixels):
  // 1. its used points, flattened to n values (n the reference length);
  // 2. moved by the least-squares similarity onto the reference shape
  //    (not for n = 1; with fewer than two points the fit could not be
  //    solved and would leave them where they are, so it is not tried);
  // 3. the first pose shape with the smallest sum of point distances
  //    (single precision, strict improvement), 0 without pose shapes.
  // A fitted model whose used points are not n / 2 gives 0. The flat shape
  // and the similarity are kept from call to call (so a lifter is not shared
  // between threads even for this const call), and a later call allocates
  // nothing.
  std::uint32_t PoseIndex(const RK_Vector2D& image_size, const RK_AnnoModel2D& fitted) const;

  // Replaces the four shapes; false, nothing changed, when the pose shapes
  // are not one per rotation or one is not as long as the reference shape.
  bool SetShapes(const RK_List<RK_Vector>& pose_shapes, const RK_Vector& reference_shape,
                 const RK_List<RK_Vector>& second_pose_shapes, const RK_Vector& second_reference_shape);
  const RK_List<RK_Vector>& PoseShapes() const { return m_pose_shapes; }
  const RK_Vector& ReferenceShape() const { return m_reference_shape; }
  const RK_List<RK_Vector>& SecondPoseShapes() const { return m_second_pose_shapes; }
  const RK_Vector& SecondReferenceShape() const { return m_second_reference_shape; }

  // The index of the first rotation nearest to `target` (Euclidean over the
  // three components); 0 for an empty table.
  std::uint32_t NearestRotation(const RK_Vector3D& target) const;

  // The load-time derivations, in the order Read runs them; public so that
  // a lifter filled in memory can build its tables the same way.
  // 1. The vertex list sets of the lifter mesh.
  void BuildVertexListSets();
  // 2. Each pose model's 3-D points rotated by MatrixFromAngles of its
  //    rotation, kept as 2-D (x, y). Annotations without a 3-D list (or
  //    with a shorter one) keep their 2-D points past its end.
  void BuildProjectedModels();
  // 3. Rows -I..I, columns -J..J with J, I the largest first and second
  //    rotation components over kGridStep, rounded; each cell the nearest
  //    rotation to (5j, 5i, 0). Empty when a bound is negative (an empty
  //    table included).
  void BuildRotationGrid();
  // 4. One table per rotation, one entry per lifter mesh vertex: the
  //    vertices and the pose's 3-D landmarks turned about the mesh's box
  //    centre, the landmarks' (x, y) triangulated (RK_Delauney) and each
  //    vertex placed among the triangles (pose/barycentric_rule.h). Writes
  //    "k|K Building barys for rotation: (x,y,z)" per pose to stderr.
  void RebuildBarycentricTables();
  // 5. kMapSize by kMapSize, -1 where no polygon covers; each polygon's
  //    texture outline (corners with a texture coordinate, times kMapSize)
  //    filled even-odd along integer rows, later polygons on top.
  void BuildTexturePolygonMap();

  // 6. The pose shapes, reference shape and their second forms, projected
  //    into a kShapeFrame square by a renderer framed on the whitened mesh:
  //    the reference from the pose nearest to (0, 0, 0), each pose shape
  //    from its pose at its rotation, in the make_face_x layout (second:
  //    reduce_to_face_x) and aligned to its reference. Writes "Building
  //    corresponding posit lists:..." and one "k|K) Y<y>_X<x>" line per pose,
  //    ended by ten spaces and a carriage return, to stdout. False (shapes
  //    unchanged) when the shapes built break the pose index's invariant.
  bool BuildPoseShapes();

  // The landmarks of pose `pose` lifted onto the lifter mesh through the
  // texture polygon map (built first when empty) and projected by
  // `renderer`, in fractions of kShapeFrame; labels, flags, anchors and code
  // are the pose model's. Annotations whose 2-D and 3-D counts differ keep
  // their stored 3-D points, as do points on no polygon.
  void ProjectLandmarks(std::int32_t pose, const RK_RenderDIB& renderer, RK_AnnoModel2D& projected);

  std::int32_t version = kVersion;
  RK_List<RK_AnnoModel2D3D> pose_models;
  RK_List<RK_Vector3D> rotations;
  RK_List<RK_Array2D<unsigned char>> pose_images;
  RK_List<unsigned int> pose_image_ids;
  RK_Mesh mesh;
  RK_Array<RK_Array<RK_Barys>> barycentric_tables;
  RK_IndexLists texture_to_vertex_lists;
  RK_IndexLists vertex_to_texture_lists;
  RK_List<RK_AnnoModel2D> projected_models;
  RK_Array2D<unsigned int> rotation_grid;
  RK_Array2D<int> texture_polygon_map;

 private:
  bool ReadStoredItems(RK_InStream& in, std::int32_t record_version);
  bool ReadBarycentricTables(RK_InStream& in);
  bool ReadPoseImageIds(RK_InStream& in, std::int32_t record_version);
  bool RotationsUsable() const;
  bool DerivationsAffordable(bool rebuild_barycentric, bool build_shapes) const;
  // A texture position (fractions) on the mesh, or `stored` when no polygon
  // of the texture polygon map lies under it.
  RK_Vector3D LiftedPoint(const RK_Vector2D& texture_point, const RK_Vector3D& stored) const;
  // Moves every point of `shape` by the least-squares similarity onto
  // `reference`; shapes of fewer than two points are left as they are.
  static void AlignToReference(RK_Vector& shape, const RK_Vector& reference);
  // The same, fitting the similarity into `alignment`'s storage.
  static void AlignToReference(RK_Vector& shape, const RK_Vector& reference, RK_Transform2D& alignment);
  bool ReadShapes(RK_InStream& in);
  bool ShapesFit(const RK_List<RK_Vector>& pose_shapes, const RK_Vector& reference_shape) const;

  RK_List<RK_Vector> m_pose_shapes;
  RK_Vector m_reference_shape;
  RK_List<RK_Vector> m_second_pose_shapes;
  RK_Vector m_second_reference_shape;
  // Working storage of PoseIndex.
  mutable RK_Vector m_pose_flat;
  mutable RK_Transform2D m_pose_alignment;
};
