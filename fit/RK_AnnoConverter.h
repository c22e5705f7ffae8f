#pragma once
// RK_AnnoConverter: turns the reduced landmark set the regressor cascade
// fits into the full output annotation set. Points with a direct
// counterpart are copied; a template shape chosen by the estimated head
// rotation is carried onto the fitted points by a thin-plate-spline warp for
// all others; one face-outline point is extrapolated from the nose; and the
// output shape model regularises the whole set with the copied points held.
//
// BuildMaps derives, from the output template, the reduced template (the
// layout the fitted set must have), one copy flag and one source-map entry
// (reduced annotation, reduced point or -1) per output point, and the label
// indices the conversion uses.
//
// The converter owns all its members; Convert changes only the pose
// estimator's working state, the shape model's distance limit and the
// scratch members it works in (the output set, the warp's point lists and
// solution, the flat model, the face outline's drag), which are kept from
// call to call so that a conversion allocates next to nothing once a first
// one has sized them.
// Members marked carried are read and kept, never interpreted.
//
// The warp takes one correspondence per distinct point: a pair whose
// template or fitted point repeats an earlier one is left out (the spline
// cannot pass one control point to two places, and its system would be
// singular), and when no warp can be solved the other points follow the
// similarity transform of the pairs instead of collapsing to the origin.
// Thread safety: none (one engine, one thread).

#include <cstdint>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "core/RK_Vector.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "core/RK_Warper2D.h"
#include "core/rk_coord.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_DragScratch.h"
#include "fit/RK_FlatAnnoModel2D.h"
#include "fit/RK_POSIT.h"
#include "fit/RK_ShapeModel2D.h"

class RK_AnnoConverter {
 public:
  static constexpr std::int32_t kVersion = 1;
  // Distance limits of the shape regularisation: the outermost template row
  // (the largest turns) is allowed more.
  static constexpr float kLimit = 150.0f;
  static constexpr float kOuterRowLimit = 300.0f;
  // How far past the nose's mid-point, in units of its depth, the chin
  // point 0 of FACE is dragged.
  static constexpr float kNoseExtrapolation = 1.4f;

  RK_AnnoConverter() = default;
  RK_AnnoConverter(const RK_AnnoConverter&) = delete;
  RK_AnnoConverter& operator=(const RK_AnnoConverter&) = delete;
  virtual ~RK_AnnoConverter() = default;

  // Record: version (ignored), pose estimator, second estimator, template
  // shapes, carried table, output template, carried vector, output shape
  // model; then BuildMaps. Besides short reads and failing members it
  // refuses an output template whose labelled annotations are too short for
  // the copy table or that cannot be reduced, an empty template-shape array,
  // template shapes or a shape model mean of another length than the output
  // set, and template values that are not finite.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // Derives the reduced template, copy flags, source map and label indices
  // from the output template; false when the template cannot be reduced.
  bool BuildMaps();

  // True when `fitted` has the reduced template's annotations and point
  // counts, the only layout Convert accepts.
  bool Accepts(const RK_AnnoModel2D& fitted) const;

  // Replaces the reduced fitted `model` (normalised coordinates in a frame of
  // `frame` = (width, height) pixels) by the full output set. False, model
  // unchanged, when the model is not in the reduced layout.
  bool Convert(const RK_Vector2D& frame, RK_AnnoModel2D& model);

  // The template cell for rotation angles in degrees: column from the first
  // angle, row from the second, tens rounded half away from zero and clamped
  // to the template array (x = column, y = row).
  rk_coord TemplateCell(const RK_Vector3D& angles) const;
  // The distance limit for template row `row`.
  float LimitForRow(std::int32_t row) const;

  const RK_AnnoModel2D& ReducedTemplate() const { return m_reduced; }
  const RK_List<RK_List<bool>>& CopyFlags() const { return m_copy_flags; }
  const RK_List<RK_List<rk_coord>>& SourceMap() const { return m_source_map; }
  std::int32_t FaceIndex() const { return m_face; }
  std::int32_t NoseIndex() const { return m_nose; }
  std::int32_t OuterMouthIndex() const { return m_outer_mouth; }
  std::int32_t InnerMouthIndex() const { return m_inner_mouth; }

  RK_POSIT pose_estimator;
  RK_POSIT second_estimator;         // carried
  RK_Array2D<RK_Vector> templates;   // rows: second angle / 10, columns: first angle / 10
  RK_ShapeModel2D shape_model;
  RK_Array2D<std::uint32_t> carried_table;
  RK_AnnoModel2D output_template;
  RK_Vector carried_vector;

 private:
  bool Consistent() const;
  bool SourcesExist() const;
  bool TemplatesFit() const;
  RK_Vector3D EstimateAngles(const RK_Vector2D& frame, const RK_AnnoModel2D& model);
  void OrderInnerMouth(RK_AnnoModel2D& model) const;
  void AddPair(const RK_Vector2D& from, const RK_Vector2D& to);
  RK_Vector2D ChinTarget(const RK_Vector2D& frame, const RK_AnnoModel2D& model) const;
  bool MapReducedPoints();
  void PlacePoints(const RK_Vector2D& frame, const RK_AnnoModel2D& fitted, RK_AnnoModel2D& out);
  void Regularise(const RK_Vector2D& frame, std::int32_t row, const RK_AnnoModel2D& out, RK_AnnoModel2D& model);

  RK_AnnoModel2D m_reduced;
  RK_List<RK_List<bool>> m_copy_flags;
  RK_List<RK_List<rk_coord>> m_source_map;
  // Point j of reduced annotation a is point y of output annotation x.
  RK_List<RK_List<rk_coord>> m_reduced_sources;
  // Scratch of Convert.
  RK_AnnoModel2D m_out;
  RK_List<RK_Vector2D> m_points;
  RK_Array<RK_Vector2D> m_centred;
  RK_List<RK_Vector2D> m_from;
  RK_List<RK_Vector2D> m_to;
  RK_Warper2D m_warp;
  RK_FlatAnnoModel2D m_flat;
  RK_DragScratch m_drag;
  std::int32_t m_face = -1;
  std::int32_t m_nose = -1;
  std::int32_t m_outer_mouth = -1;
  std::int32_t m_inner_mouth = -1;
};
