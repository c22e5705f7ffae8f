/*
 * Turns a mean shape into a set of barycentric samples and maps such samples back onto a shape
 * given later. BuildShapeSampler triangulates the flat x, y list, draws points near its landmarks
 * and stores each as three corner weights. SamplePositions then lets those weights follow another
 * shape's landmarks and divides by that shape's height, so the results do not depend on scale.
 */
#include "tools/model_pack/ShapeSampler.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fit/RK_FlatBox.h"
#include "tools/model_pack/Triangulation.h"
#include "tools/model_pack/UnitRandom.h"

namespace {

std::vector<RK_Vector2D> PointsOf(const RK_Vector& flat) {
  std::vector<RK_Vector2D> points;
  // Testing k + 1 drops an odd trailing value instead of reading past the end.
  for (std::int32_t k = 0; k + 1 < flat.length(); k += 2) points.emplace_back(flat[k], flat[k + 1]);
  return points;
}

// A random point in the disc of radius r about p.
RK_Vector2D NearPoint(std::mt19937_64& rng, const RK_Vector2D& p, float r) {
  const double angle = 2.0 * 3.14159265358979323846 * UnitRandom(rng);
  // The square root spreads points evenly over the area: a draw of 0.25 gives half the radius, and
  // that inner disc holds a quarter of the area.
  const double distance = r * std::sqrt(UnitRandom(rng));
  return RK_Vector2D(p.x + static_cast<float>(distance * std::cos(angle)),
                     p.y + static_cast<float>(distance * std::sin(angle)));
}

}  // namespace

float FlatHeight(const RK_Vector& shape) {
  const RK_FlatBox e(shape);
  return e.max_y - e.min_y;
}

// The same sums as the cascade's own measure of a shape's size.
float FlatDiagonal(const RK_Vector& shape) {
  const RK_FlatBox e(shape);
  const float w = e.max_x - e.min_x;
  const float h = e.max_y - e.min_y;
  return std::sqrt(w * w + h * h);
}

RK_Sampler2D BuildShapeSampler(const RK_Vector& mean, int samples, float radius, std::uint64_t seed) {
  RK_Sampler2D sampler;
  const std::vector<RK_Vector2D> points = PointsOf(mean);
  const std::vector<Triangle> triangles = DelaunayTriangles(points);
  if (triangles.empty() || samples < 1) return sampler;
  sampler.ref_points.resize(0, static_cast<std::int32_t>(points.size()) - 1);
  for (std::size_t i = 0; i < points.size(); ++i) sampler.ref_points[static_cast<std::int32_t>(i)] = points[i];
  for (const Triangle& t : triangles) sampler.triangles.append(RK_TRIANGLE(t[0], t[1], t[2]));
  std::mt19937_64 rng(seed);
  const float r = radius * FlatHeight(mean);
  sampler.samples.resize(0, samples - 1);
  for (std::int32_t j = 0; j < samples; ++j) {
    // Each sample takes its landmark draw before the two draws in NearPoint; changing this order
    // changes the sampler a seed yields.
    const RK_Vector2D q = NearPoint(rng, points[static_cast<std::size_t>(rng() % points.size())], r);
    std::array<float, 3> w{};
    const int t = PlaceAmong(points, triangles, q, w);
    const Triangle& corners = triangles[static_cast<std::size_t>(t)];
    sampler.samples[j] = RK_Barys(w[0], w[1], w[2], RK_TRIANGLE(corners[0], corners[1], corners[2]));
  }
  return sampler;
}

std::vector<RK_Vector2D> SamplePositions(const RK_Sampler2D& sampler, const RK_Vector& shape) {
  const float height = FlatHeight(shape);
  std::vector<RK_Vector2D> positions;
  if (!(height > 0.0f)) return positions;
  for (std::int32_t j = 0; j < sampler.sample_count(); ++j) {
    RK_Vector2D p;
    // One failed sample empties the whole result, so position j always belongs to sample j.
    if (!sampler.SamplePoint(j, shape, p)) return {};
    positions.emplace_back(p.x / height, p.y / height);
  }
  return positions;
}
