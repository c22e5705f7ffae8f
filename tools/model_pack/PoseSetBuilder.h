#pragma once
// PoseSetBuilder: the pose set of the model pack (RK_PoseSet) from the mean
// 3-D face.
// - lifter (version 4): one pose per rotation (first angle = pitch, second
//   = yaw) of a grid; every pose model holds the output layout with the
//   frontal picture as texture positions and the mean face's 3-D points;
//   pose shapes are the face's pictures at those rotations aligned to the
//   frontal picture (the reference, 2 x the output points long); the second
//   shapes the same in the reduced layout;
// - head mesh: a face mask, the Delaunay triangulation of the frontal
//   picture of the points of the first seven annotations, one vertex per
//   point, textured by the frontal picture; each pose's barycentric table
//   puts every vertex on its own landmark;
// - the members the record carries (SPM, 3-D shape model, samplers, model
//   images, vertex lists) small but consistent, so every load step succeeds.
// Thread safety: no state.

#include <vector>

#include "image/RK_Sampler2D.h"
#include "pose/RK_PoseSet.h"
#include "tools/model_pack/MeanFace3D.h"

// Yaw from -yaw_limit to yaw_limit and pitch from -pitch_limit to
// pitch_limit, in steps that divide them.
struct PoseGrid {
  float yaw_limit = 60.0f;
  float yaw_step = 10.0f;
  float pitch_limit = 30.0f;
  float pitch_step = 10.0f;
};

// The rotations of the grid: yaw in the outer loop, pitch in the inner one.
std::vector<RK_Vector3D> GridRotations(const PoseGrid& grid);

// The head mesh: vertex k is point k of the first seven annotations.
RK_Mesh FaceMaskMesh(const MeanFace3D& face);

// Fills a fresh pose set; `sampler` serves as its three samplers. False when
// a load step refuses the result.
bool BuildPoseSet(const MeanFace3D& face, const PoseGrid& grid, const RK_Sampler2D& sampler, RK_PoseSet& set);
