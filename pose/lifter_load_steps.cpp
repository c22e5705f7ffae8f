// The load-time derivations of RK_PoseLifter: vertex list sets, projected
// pose models, rotation lookup grid and texture polygon map.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/RK_Matrix.h"
#include "core/rk_round.h"
#include "core/rotation_angles.h"
#include "pose/RK_PoseLifter.h"

namespace {

// A polygon outline in map cells: x along columns, y along rows.
struct Outline {
  double x[RK_Polygon::kMaxCorners];
  double y[RK_Polygon::kMaxCorners];
  int count = 0;
};

// The grid's half-extent for the largest component: rounded multiples of
// the grid step, components beyond kMaxAngle taken as kMaxAngle; -1 (no
// cells) for a negative largest component or an empty table.
int GridBound(float largest) {
  if (!(largest >= 0.0f)) return -1;
  return rk_round(std::min(largest, RK_PoseLifter::kMaxAngle) / RK_PoseLifter::kGridStep);
}

// The corners with a texture coordinate, times the map size; false when a
// coordinate is not finite (the polygon is then left out).
bool TextureOutline(const RK_Mesh& mesh, const RK_Polygon& polygon, Outline& outline) {
  outline.count = 0;
  for (int c = 0; c < polygon.count; ++c) {
    const std::int32_t t = polygon.corners[c].texture;
    if (t < 0) continue;
    const RK_Vector2D& coord = mesh.texture_coords[t];
    if (!std::isfinite(coord.x) || !std::isfinite(coord.y)) return false;
    outline.x[outline.count] = static_cast<double>(coord.x) * RK_PoseLifter::kMapSize;
    outline.y[outline.count] = static_cast<double>(coord.y) * RK_PoseLifter::kMapSize;
    ++outline.count;
  }
  return true;
}

// A map column for a crossing: rounded, after clamping just outside the map
// so that the conversion cannot overflow.
int MapColumn(double x) { return rk_round(std::clamp(x, -1.0, static_cast<double>(RK_PoseLifter::kMapSize))); }

// Even-odd fill of one integer row: edges cross the row when it lies in
// [lower end, upper end), so shared corners count once; the cells between
// successive sorted crossings, both ends included, take `value`.
void FillRow(RK_Array2D<int>& map, const Outline& outline, int row, int value) {
  double crossings[RK_Polygon::kMaxCorners];
  int n = 0;
  for (int a = 0; a < outline.count; ++a) {
    const int b = (a + 1) % outline.count;
    const double ya = outline.y[a], yb = outline.y[b];
    if ((ya <= row && row < yb) || (yb <= row && row < ya)) {
      crossings[n++] = outline.x[a] + (row - ya) * (outline.x[b] - outline.x[a]) / (yb - ya);
    }
  }
  // At most five crossings: an insertion sort.
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0 && crossings[j] < crossings[j - 1]; --j) std::swap(crossings[j], crossings[j - 1]);
  }
  for (int s = 0; s + 1 < n; s += 2) {
    const int first = std::max(MapColumn(crossings[s]), 0);
    const int last = std::min(MapColumn(crossings[s + 1]), RK_PoseLifter::kMapSize - 1);
    for (int c = first; c <= last; ++c) map[row][c] = value;
  }
}

void FillOutline(RK_Array2D<int>& map, const Outline& outline, int value) {
  if (outline.count == 0) return;
  const double top = *std::min_element(outline.y, outline.y + outline.count);
  const double bottom = *std::max_element(outline.y, outline.y + outline.count);
  const double last_row = RK_PoseLifter::kMapSize - 1;
  const int first = static_cast<int>(std::clamp(std::ceil(top), 0.0, last_row + 1));
  const int last = static_cast<int>(std::clamp(std::floor(bottom), -1.0, last_row));
  for (int row = first; row <= last; ++row) FillRow(map, outline, row, value);
}

}  // namespace

void RK_PoseLifter::BuildVertexListSets() {
  mesh.TextureToVertexLists(texture_to_vertex_lists);
  mesh.VertexToTextureLists(vertex_to_texture_lists);
}

void RK_PoseLifter::BuildProjectedModels() {
  projected_models.clear();
  for (std::int32_t k = 0; k < pose_models.count() && k < rotations.count(); ++k) {
    const RK_AnnoModel2D3D& pose = pose_models[k];
    const RK_Matrix rotation = MatrixFromAngles(rotations[k]);
    projected_models.append(pose);
    RK_AnnoModel2D& projected = projected_models[k];
    for (std::int32_t i = 0; i < projected.count() && i < pose.points3d.count(); ++i) {
      RK_Annotation2D& annotation = projected[i];
      const RK_List<RK_Vector3D>& points = pose.points3d[i];
      for (std::int32_t j = 0; j < annotation.count() && j < points.count(); ++j) {
        const RK_Vector3D turned = rotation * points[j];
        annotation[j] = RK_Vector2D(turned.x, turned.y);
      }
    }
  }
}

void RK_PoseLifter::BuildRotationGrid() {
  float x_max = -kLargest, y_max = -kLargest;
  for (std::int32_t k = 0; k < rotations.count(); ++k) {
    x_max = std::max(x_max, rotations[k].x);
    y_max = std::max(y_max, rotations[k].y);
  }
  const int half_cols = GridBound(x_max);
  const int half_rows = GridBound(y_max);
  if (half_cols < 0 || half_rows < 0) {
    rotation_grid.resize(0, -1, 0, -1);
    return;
  }
  rotation_grid.resize(-half_rows, half_rows, -half_cols, half_cols);
  for (int i = -half_rows; i <= half_rows; ++i) {
    for (int j = -half_cols; j <= half_cols; ++j) {
      rotation_grid[i][j] = NearestRotation(RK_Vector3D(kGridStep * j, kGridStep * i, 0.0f));
    }
  }
}

void RK_PoseLifter::BuildTexturePolygonMap() {
  texture_polygon_map.resize(kMapSize, kMapSize);
  std::fill(texture_polygon_map.block(), texture_polygon_map.block() + texture_polygon_map.count(), -1);
  Outline outline;
  for (std::int32_t i = 0; i < mesh.polygons.count(); ++i) {
    if (TextureOutline(mesh, mesh.polygons[i], outline)) FillOutline(texture_polygon_map, outline, i);
  }
}
