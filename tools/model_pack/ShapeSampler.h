#pragma once
// ShapeSampler: the triangulated sampler of the fitting models, built over a
// mean shape. The shape's points are triangulated (Delaunay); each sample is
// a random point near a random landmark (uniform in a disc of `radius` times
// the shape's height about it) in barycentric form over the triangle that
// holds it, or, outside the triangulation, over the nearest triangle with
// its weights carried on. Reference points are the shape's points; no
// raster positions or neighbour lists (the stages read plain samples).
// Deterministic given the seed. Thread safety: no state.

#include <cstdint>
#include <vector>

#include "core/RK_Vector.h"
#include "image/RK_Sampler2D.h"

// The flat shape's bounding-box height and diagonal, as the fitting cascade
// measures a shape.
float FlatHeight(const RK_Vector& shape);
float FlatDiagonal(const RK_Vector& shape);

// The sampler of `samples` samples over the points of the flat shape `mean`;
// empty (no samples) when the points cannot be triangulated.
RK_Sampler2D BuildShapeSampler(const RK_Vector& mean, int samples, float radius, std::uint64_t seed);

// Where each sample of `sampler` lies on the flat shape `shape`, in units of
// the shape's height; empty when the shape has no height or lacks a
// sample's landmarks.
std::vector<RK_Vector2D> SamplePositions(const RK_Sampler2D& sampler, const RK_Vector& shape);
