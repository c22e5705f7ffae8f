#include "fit/RK_AnnoConverter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/RK_Transform2D.h"
#include "core/rk_round.h"
#include "core/rotation_angles.h"

namespace {

// Output points taken straight from the fitted set: output point
// outputs[k] ← reduced point k of the annotation with the same label.
struct CopyRule {
  const char* label;
  const int* outputs;
  int count;
};

constexpr int kFacePoints[] = {4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18};
constexpr int kNosePoints[] = {1, 4, 5, 6, 8, 10, 12, 14, 16, 18, 19, 20, 23};
constexpr int kEyePoints[] = {0, 2, 4, 6};
constexpr int kContourPoints[] = {0, 2, 4, 6, 8, 10};

template <int N>
constexpr CopyRule rule(const char* label, const int (&outputs)[N]) {
  return CopyRule{label, outputs, N};
}

constexpr CopyRule kCopyRules[] = {
    rule("FACE", kFacePoints),           rule("NOSE", kNosePoints),
    rule("RIGHT EYE", kEyePoints),       rule("LEFT EYE", kEyePoints),
    rule("BROW RIDGE", kContourPoints),  rule("OUTER MOUTH", kContourPoints),
    rule("INNER MOUTH", kContourPoints),
};

const CopyRule* rule_for(const RK_String& label) {
  for (const CopyRule& r : kCopyRules) {
    if (label == r.label) return &r;
  }
  return nullptr;
}

bool all_finite(const RK_Vector& v) {
  for (std::int32_t i = 0; i < v.length(); ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

RK_Vector2D times(const RK_Vector2D& p, const RK_Vector2D& size) { return {p.x * size.x, p.y * size.y}; }

RK_Vector2D divided(const RK_Vector2D& p, const RK_Vector2D& size) { return {p.x / size.x, p.y / size.y}; }

// Points closer than this many pixels count as one control point.
constexpr float kSamePoint = 1e-3f;

bool Coincide(const RK_Vector2D& a, const RK_Vector2D& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

}  // namespace

RK_InStream* RK_AnnoConverter::Read(RK_InStream& in) {
  std::int32_t version = 0;
  if (!in.read_value(version) || !pose_estimator.Read(in) || !second_estimator.Read(in) || !templates.read(in) ||
      !carried_table.read(in) || !output_template.read(in) || !carried_vector.read(in) || !shape_model.Read(in)) {
    return nullptr;
  }
  return BuildMaps() && Consistent() ? &in : nullptr;
}

bool RK_AnnoConverter::BuildMaps() {
  m_reduced = output_template;
  const bool reduced = m_reduced.reduce_to_face_x() && m_reduced.face_layout() == 1;
  m_copy_flags.clear();
  m_source_map.clear();
  for (std::int32_t a = 0; a < output_template.count(); ++a) {
    const RK_Annotation2D& annotation = output_template[a];
    RK_List<bool> flags;
    RK_List<rk_coord> sources;
    const rk_coord none{m_reduced.find(annotation.label.text()), -1};
    for (std::int32_t j = 0; j < annotation.count(); ++j) {
      flags.append(false);
      sources.append(none);
    }
    if (const CopyRule* r = rule_for(annotation.label)) {
      for (int k = 0; k < r->count && r->outputs[k] < annotation.count(); ++k) {
        flags[r->outputs[k]] = true;
        sources[r->outputs[k]].y = k;
      }
    }
    m_copy_flags.append(flags);
    m_source_map.append(sources);
  }
  m_face = output_template.find("FACE");
  m_nose = m_reduced.find("NOSE");
  m_outer_mouth = m_reduced.find("OUTER MOUTH");
  m_inner_mouth = m_reduced.find("INNER MOUTH");
  return MapReducedPoints() && reduced;
}

// The reduction applied to a copy of the output template whose points hold
// their own annotation and point indices tells, for every reduced point,
// which output point it is. False for indices a float does not hold exactly.
bool RK_AnnoConverter::MapReducedPoints() {
  constexpr std::int32_t kExactLimit = 1 << 24;
  RK_AnnoModel2D indices = output_template;
  if (indices.count() >= kExactLimit) return false;
  for (std::int32_t a = 0; a < indices.count(); ++a) {
    if (indices[a].count() >= kExactLimit) return false;
    for (std::int32_t j = 0; j < indices[a].count(); ++j) {
      indices[a][j] = RK_Vector2D(static_cast<float>(a), static_cast<float>(j));
    }
  }
  indices.reduce_to_face_x();
  m_reduced_sources.clear();
  for (std::int32_t a = 0; a < indices.count(); ++a) {
    RK_List<rk_coord>& sources = m_reduced_sources.append_slot();
    for (std::int32_t j = 0; j < indices[a].count(); ++j) {
      sources.append(rk_coord{static_cast<std::int32_t>(indices[a][j].x), static_cast<std::int32_t>(indices[a][j].y)});
    }
  }
  return true;
}

// Every labelled annotation must hold the points the copy table names, the
// face outline its point 0, and every flat vector must match the output set.
bool RK_AnnoConverter::Consistent() const {
  for (std::int32_t a = 0; a < output_template.count(); ++a) {
    const CopyRule* r = rule_for(output_template[a].label);
    if (r && output_template[a].count() <= r->outputs[r->count - 1]) return false;
  }
  if (m_face < 0 || m_nose < 0 || m_inner_mouth < 0 || m_reduced[m_nose].count() == 0) return false;
  const std::int32_t flat_length = 2 * output_template.used_point_count();
  return SourcesExist() && TemplatesFit() && shape_model.mean_shape.length() == flat_length;
}

bool RK_AnnoConverter::SourcesExist() const {
  for (std::int32_t a = 0; a < m_source_map.count(); ++a) {
    for (std::int32_t j = 0; j < m_source_map[a].count(); ++j) {
      const rk_coord source = m_source_map[a][j];
      if (source.y >= 0 && (source.x < 0 || source.y >= m_reduced[source.x].count())) return false;
    }
  }
  return true;
}

bool RK_AnnoConverter::TemplatesFit() const {
  if (templates.rows() == 0 || templates.cols() == 0) return false;
  const std::int32_t flat_length = 2 * output_template.used_point_count();
  for (std::int32_t r = templates.first_row(); r <= templates.last_row(); ++r) {
    for (std::int32_t c = templates.first_col(); c <= templates.last_col(); ++c) {
      if (templates[r][c].length() != flat_length || !all_finite(templates[r][c])) return false;
    }
  }
  return true;
}

bool RK_AnnoConverter::Accepts(const RK_AnnoModel2D& fitted) const {
  if (fitted.count() != m_reduced.count()) return false;
  for (std::int32_t a = 0; a < fitted.count(); ++a) {
    if (fitted[a].count() != m_reduced[a].count()) return false;
  }
  return true;
}

rk_coord RK_AnnoConverter::TemplateCell(const RK_Vector3D& angles) const {
  const std::int32_t column = rk_round(angles.x / 10.0f);
  const std::int32_t row = rk_round(angles.y / 10.0f);
  return rk_coord{std::clamp(column, templates.first_col(), templates.last_col()),
                  std::clamp(row, templates.first_row(), templates.last_row())};
}

float RK_AnnoConverter::LimitForRow(std::int32_t row) const {
  return std::abs(row) == templates.last_row() ? kOuterRowLimit : kLimit;
}

bool RK_AnnoConverter::Convert(const RK_Vector2D& frame, RK_AnnoModel2D& model) {
  if (!Accepts(model)) return false;
  const rk_coord cell = TemplateCell(EstimateAngles(frame, model));
  OrderInnerMouth(model);
  const RK_Vector2D chin = ChinTarget(frame, model);
  m_out = output_template;
  m_out.unflatten(frame, templates[cell.y][cell.x], true);
  PlacePoints(frame, model, m_out);
  m_out[m_face].drag(0, divided(chin, frame), m_drag);
  model = m_out;
  Regularise(frame, cell.y, m_out, model);
  return true;
}

// The used points in pixels about their centroid go to the pose estimator;
// when it cannot estimate, its previous rotation stands.
RK_Vector3D RK_AnnoConverter::EstimateAngles(const RK_Vector2D& frame, const RK_AnnoModel2D& model) {
  RK_List<RK_Vector2D>& points = m_points;
  model.collect(frame, points, true);
  RK_Vector2D centroid(0.0f, 0.0f);
  for (std::int32_t i = 0; i < points.count(); ++i) centroid = centroid + points[i];
  if (points.count() > 0) centroid = centroid * (1.0f / static_cast<float>(points.count()));
  m_centred.resize(0, points.count() - 1);
  for (std::int32_t i = 0; i < points.count(); ++i) m_centred[i] = points[i] - centroid;
  pose_estimator.Estimate(m_centred);
  RK_Vector3D angles;
  AnglesFromMatrix(pose_estimator.m_rotation, angles, false);
  return angles;
}

// The lower lip (y grows upwards) must come after the upper one.
void RK_AnnoConverter::OrderInnerMouth(RK_AnnoModel2D& model) const {
  RK_Annotation2D& mouth = model[m_inner_mouth];
  if (mouth.count() < 6 || !(mouth[5].y > mouth[1].y)) return;
  std::swap(mouth[1], mouth[5]);
  std::swap(mouth[2], mouth[4]);
}

// A pair joins the warp's correspondences unless its template point or its
// fitted point coincides with one already taken: a repeated control point
// (two lips of a closed mouth fitted onto one place) makes the spline's
// system singular.
void RK_AnnoConverter::AddPair(const RK_Vector2D& from, const RK_Vector2D& to) {
  for (std::int32_t k = 0; k < m_from.count(); ++k) {
    if (Coincide(m_from[k], from) || Coincide(m_to[k], to)) return;
  }
  m_from.append(from);
  m_to.append(to);
}

// Past the middle of the nose's first and last points, away from its centre.
RK_Vector2D RK_AnnoConverter::ChinTarget(const RK_Vector2D& frame, const RK_AnnoModel2D& model) const {
  const RK_Annotation2D& nose = model[m_nose];
  const RK_Vector2D first = times(nose[0], frame);
  const RK_Vector2D last = times(nose[nose.count() - 1], frame);
  const RK_Vector2D centre = times(nose[nose.count() / 2], frame);
  const RK_Vector2D middle = (first + last) * 0.5f;
  return middle + (middle - centre) * kNoseExtrapolation;
}

// Copied points come from the fitted set; every other point is the template
// point carried onto the fitted points by the warp, which takes the
// template's reduced points onto the fitted ones.
void RK_AnnoConverter::PlacePoints(const RK_Vector2D& frame, const RK_AnnoModel2D& fitted, RK_AnnoModel2D& out) {
  m_from.rewind();
  m_to.rewind();
  for (std::int32_t a = 0; a < fitted.count(); ++a) {
    for (std::int32_t j = 0; j < fitted[a].count(); ++j) {
      const rk_coord source = m_reduced_sources[a][j];
      AddPair(times(out[source.x][source.y], frame), times(fitted[a][j], frame));
    }
  }
  const bool warped = m_warp.Solve(m_from, m_to);
  // Without a warp (too few distinct points, all on one line) the template
  // follows the fitted points by their similarity transform instead.
  const RK_Transform2D similar = warped ? RK_Transform2D() : RK_Transform2D(m_from, m_to);
  for (std::int32_t a = 0; a < out.count(); ++a) {
    for (std::int32_t j = 0; j < out[a].count(); ++j) {
      const rk_coord source = m_source_map[a][j];
      if (source.x >= 0 && source.y >= 0) {
        out[a][j] = fitted[source.x][source.y];
        continue;
      }
      const RK_Vector2D p = times(out[a][j], frame);
      out[a][j] = divided(warped ? m_warp.Map(p) : similar.apply(p), frame);
    }
  }
}

// Two rounds of the shape model with the copied points put back after each;
// the rebuilt annotations get the anchors of the output set.
void RK_AnnoConverter::Regularise(const RK_Vector2D& frame, std::int32_t row, const RK_AnnoModel2D& out,
                                  RK_AnnoModel2D& model) {
  if (RK_StatModel* stats = shape_model.StatModel()) stats->SetLimit(LimitForRow(row));
  m_flat.build_with_fixed(frame, model, m_copy_flags);
  for (int round = 0; round < 2; ++round) {
    shape_model.Fit(m_flat.coords, 0);
    m_flat.restore_fixed();
  }
  m_flat.to_model(frame, model);
  for (std::int32_t a = 0; a < model.count() && a < out.count(); ++a) model[a].anchors = out[a].anchors;
}
