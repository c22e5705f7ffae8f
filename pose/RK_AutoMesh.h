#pragma once
// RK_AutoMesh: the head-check model. It holds a template annotation model
// (read, not used by the check), a 2-D shape model whose template says by
// label which annotations take part in the shape, and a list of texture
// models (RK_SGT), of which the head check uses the last one.
//
// The mesh owns its template, its shape model and its texture models; each
// texture model links back to the shape model without owning it (`Link`).
// A mesh built in memory calls Link after it has its texture models and
// its shape model. The mesh is neither copied nor moved, so the links stay
// valid while it lives. Thread safety: none (one engine, one thread).

#include <cstdint>
#include <memory>

#include "core/RK_InStream.h"
#include "core/RK_List.h"
#include "fit/RK_AnnoModel2D.h"
#include "fit/RK_ShapeModel2D.h"
#include "pose/RK_SGT.h"

class RK_AutoMesh {
 public:
  static constexpr std::int32_t kVersion = 1;

  RK_AutoMesh() = default;
  RK_AutoMesh(const RK_AutoMesh&) = delete;
  RK_AutoMesh& operator=(const RK_AutoMesh&) = delete;
  virtual ~RK_AutoMesh() = default;

  // Record: version, the template's annotation model record, the shape
  // model record, an int32 count N and N texture model records. The list is
  // emptied first and emptied again when a texture model fails; a count the
  // remaining bytes could not hold fails before anything is allocated. Null
  // at a short read or a failing member; on success every texture model is
  // linked to the shape model.
  RK_InStream* Read(RK_InStream& in);
  RK_InStream* read(RK_InStream& in) { return Read(in); }

  // Points every texture model's shape link at this mesh's shape model.
  void Link();

  const RK_ShapeModel2D& ShapeModel() const { return *m_shape_model; }
  RK_ShapeModel2D& ShapeModel() { return *m_shape_model; }
  // Hands the mesh a shape model (for meshes built in memory) and links the
  // texture models to it; a null model is ignored.
  void SetShapeModel(std::unique_ptr<RK_ShapeModel2D> model);

  std::int32_t version = kVersion;
  RK_AnnoModel2D template_model;
  RK_List<RK_SGT> texture_models;

 private:
  std::unique_ptr<RK_ShapeModel2D> m_shape_model = std::make_unique<RK_ShapeModel2D>();
};
