#pragma once
// A tiny pose set for the pose tests and for synthetic data files built from
// it. The caller gives the stored poses (rotation and pose shape, already
// aligned to the reference shape) and the reference shape, so a synthetic
// data file can feed shapes in its own converter's output layout; every
// other member is small and fixed:
// - lifter: the tiny mesh without texture; pose k's model has
//   `annotations` annotations "A0", "A1", ... of two points each, 2-D
//   texture positions FixtureTexturePoint and 3-D points FixturePoint3D;
//   two 2 x 3 pose images with ids 7 and 9; one barycentric entry per pose;
//   the second shapes are the pose shapes and reference halved.
// - pose set: an SPM of one annotation, a 3-D shape model around the tiny
//   mesh, the tiny mesh with its 2 x 3 texture as head mesh, V1 = {0, 5},
//   V2 = {1, 2}, X1 = {3}, X2 = {4, 4}, parameter pair (0.5, 0.25); M1 is
//   4 x 5, M2 2 x 4 (first byte 0 in its left half, 200 in its right half),
//   M3 and M4 2 x 3; samplers 0, 1, 2 are SmallSampler with rasters 2 x 3,
//   3 x 3 and 2 x 5. The images stored at 2 x 3 already have sampler 0's
//   raster, so selecting it leaves them as they are and a set read back
//   writes the same record again.
// The fill functions build the derived tables as a read would.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/RK_Barys.h"
#include "core/RK_TRIANGLE.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector3D.h"
#include "fit/RK_IndexedAnnotation.h"
#include "image/RK_Image.h"
#include "pose/RK_PoseLifter.h"
#include "pose/RK_PoseSet.h"
#include "tests/image/sampler_fixtures.h"
#include "tests/pose/mesh_fixtures.h"

// One stored pose: its rotation in degrees and its flat pose shape.
struct FixturePose {
  RK_Vector3D rotation;
  RK_Vector shape;
};

inline RK_Vector FlatShape(std::initializer_list<float> values) {
  RK_Vector v(static_cast<std::int32_t>(values.size()));
  std::int32_t k = 0;
  for (float value : values) v[k++] = value;
  return v;
}

inline RK_Vector2D FixtureTexturePoint(std::int32_t pose, std::int32_t annotation, std::int32_t point) {
  return RK_Vector2D(0.1f * static_cast<float>(annotation + 1) + 0.01f * static_cast<float>(pose),
                     0.2f + 0.3f * static_cast<float>(point));
}

// Distinct, non-coplanar points, scaled by pose + 1 so every pose differs.
inline RK_Vector3D FixturePoint3D(std::int32_t pose, std::int32_t annotation, std::int32_t point) {
  const float scale = static_cast<float>(pose + 1);
  const float i = static_cast<float>(annotation), j = static_cast<float>(point);
  return RK_Vector3D(scale * (i + 0.5f * j), scale * (0.1f * i * i - j), scale * (static_cast<float>(annotation % 3) + 0.7f * j));
}

inline RK_AnnoModel2D3D FixturePoseModel(std::int32_t pose, std::int32_t annotations) {
  RK_AnnoModel2D3D model;
  model.value = 3 + pose;
  model.flag = static_cast<std::uint8_t>(pose % 2);
  model.code = 2;
  for (std::int32_t i = 0; i < annotations; ++i) {
    RK_Annotation2D& annotation = model.append_slot();
    annotation.label = ("A" + std::to_string(i)).c_str();
    RK_List<RK_Vector3D>& points = model.points3d.append_slot();
    for (std::int32_t j = 0; j < 2; ++j) {
      annotation.append(FixtureTexturePoint(pose, i, j));
      points.append(FixturePoint3D(pose, i, j));
    }
  }
  return model;
}

inline RK_Array2D<unsigned char> FixtureGrey(std::int32_t rows, std::int32_t cols, unsigned char seed) {
  RK_Array2D<unsigned char> grey(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) grey[r][c] = static_cast<unsigned char>(seed + 17 * (r * cols + c));
  }
  return grey;
}

inline RK_Image FixtureColour(std::int32_t rows, std::int32_t cols, std::uint8_t seed) {
  RK_Image image(rows, cols);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) {
      image[r][c] = RK_Colour(static_cast<std::uint8_t>(seed + 3 * (r * cols + c)), static_cast<std::uint8_t>(seed + 40), 90, 255);
    }
  }
  return image;
}

inline RK_List<RK_Vector> Halved(const RK_List<RK_Vector>& shapes) {
  RK_List<RK_Vector> halved;
  for (std::int32_t k = 0; k < shapes.count(); ++k) {
    RK_Vector& half = halved.append_slot();
    half = shapes[k];
    half *= 0.5f;
  }
  return halved;
}

// Fills a fresh lifter; false when the shapes break the pose index's
// invariant (one per pose, each as long as the reference).
inline bool FillPoseLifter(RK_PoseLifter& lifter, const std::vector<FixturePose>& poses, const RK_Vector& reference,
                           std::int32_t annotations = 8) {
  lifter.mesh = TinyMesh(false);
  RK_List<RK_Vector> shapes;
  for (std::size_t k = 0; k < poses.size(); ++k) {
    lifter.pose_models.append(FixturePoseModel(static_cast<std::int32_t>(k), annotations));
    lifter.rotations.append(poses[k].rotation);
    shapes.append(poses[k].shape);
  }
  lifter.pose_images.append(FixtureGrey(2, 3, 5));
  lifter.pose_images.append(FixtureGrey(2, 3, 60));
  lifter.pose_image_ids.append(7);
  lifter.pose_image_ids.append(9);
  lifter.barycentric_tables.resize(0, static_cast<std::int32_t>(poses.size()) - 1);
  for (std::uint32_t k = 0; k < lifter.barycentric_tables.count(); ++k) {
    RK_Array<RK_Barys>& table = lifter.barycentric_tables.block()[k];
    table.resize(0, 0);
    table[0] = RK_Barys(0.25f, 0.5f, 0.25f, RK_TRIANGLE(0, 1, static_cast<std::int32_t>(k)));
  }
  RK_Vector half_reference = reference;
  half_reference *= 0.5f;
  if (!lifter.SetShapes(shapes, reference, Halved(shapes), half_reference)) return false;
  lifter.BuildVertexListSets();
  lifter.BuildProjectedModels();
  lifter.BuildRotationGrid();
  lifter.BuildTexturePolygonMap();
  return true;
}

// M2: first byte 0 in the left half of its columns, 200 in the right half.
inline RK_Image HalfMarkedImage(std::int32_t rows, std::int32_t cols) {
  RK_Image image = FixtureColour(rows, cols, 1);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < cols; ++c) image[r][c].c[0] = c < cols / 2 ? 0 : 200;
  }
  return image;
}

// Fills a fresh pose set; false as FillPoseLifter, or when a load step
// refuses the set.
inline bool FillPoseSet(RK_PoseSet& set, const std::vector<FixturePose>& poses, const RK_Vector& reference,
                        std::int32_t annotations = 8) {
  if (!FillPoseLifter(set.lifter, poses, reference, annotations)) return false;
  RK_IndexedAnnotation chin;
  chin.label = "CHIN";
  for (unsigned vertex : {0u, 2u, 4u}) chin.append(vertex);
  set.spm.annotations.append(chin);
  set.shape_model.mesh = TinyMesh(false);
  set.head_mesh = TinyMesh(true);
  for (unsigned v : {0u, 5u}) set.v1.append(v);
  for (unsigned v : {1u, 2u}) set.v2.append(v);
  set.x1.append(3);
  set.x2.append(4);
  set.x2.append(4);
  set.model_images[0] = FixtureColour(4, 5, 10);
  set.model_images[1] = HalfMarkedImage(2, 4);
  set.model_images[2] = FixtureColour(2, 3, 30);
  set.model_images[3] = FixtureColour(2, 3, 50);
  const std::int32_t rasters[RK_PoseSet::kSamplerCount][2] = {{2, 3}, {3, 3}, {2, 5}};
  for (std::int32_t s = 0; s < RK_PoseSet::kSamplerCount; ++s) {
    set.samplers[s] = SmallSampler();
    set.samplers[s].raster_rows = rasters[s][0];
    set.samplers[s].raster_cols = rasters[s][1];
  }
  set.parameter_pair = RK_Vector2D(0.5f, 0.25f);
  if (!set.BuildVertexClasses() || !set.SelectSampler(0)) return false;
  set.BuildPoseEstimators();
  set.head_mesh.NeighbourLists(set.neighbour_lists);
  return true;
}

// Three poses over a three-point reference: frontal, turned, tilted.
inline std::vector<FixturePose> DefaultFixturePoses() {
  return {{RK_Vector3D(0, 0, 0), FlatShape({10, 10, 30, 10, 20, 30})},
          {RK_Vector3D(0, 30, 0), FlatShape({12, 10, 29, 11, 21, 28})},
          {RK_Vector3D(-20, -30, 5), FlatShape({9, 12, 31, 9, 19, 31})}};
}

inline RK_Vector DefaultFixtureReference() { return FlatShape({10, 10, 30, 10, 20, 30}); }
