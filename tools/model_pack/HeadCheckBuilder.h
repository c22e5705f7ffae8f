#pragma once
// HeadCheckBuilder: the head-check model of the model pack (RK_AutoMesh).
// Its shape model's template is the output template with the irises left
// out (their centres repeat the eye centres); its one texture model's
// sampler covers every pixel of the canonical raster: the used points of the
// mean face's frontal picture are placed with their eye centres
// `eye_distance` pixels apart, level, at `eye_row` pixels from the top and
// centred across, triangulated, and each raster pixel takes its barycentric
// place in the triangle that holds it (outside the face, the nearest
// triangle's weights carried on, so the forehead, hair and cheeks beyond the
// landmarks are sampled too). Thread safety: no state.

#include <memory>
#include <vector>

#include "image/RK_Sampler2D.h"
#include "pose/RK_AutoMesh.h"
#include "tools/model_pack/MeanFace3D.h"

struct CanonicalFrame {
  int rows = 80;
  int cols = 64;
  float eye_distance = 20.0f;
  float eye_row = 32.0f;  // from the top
};

// The output template with only the annotations the head check uses marked
// used.
RK_AnnoModel2D HeadCheckTemplate(const MeanFace3D& face);

// The canonical sampler over the used points of HeadCheckTemplate.
RK_Sampler2D CanonicalSampler(const MeanFace3D& face, const CanonicalFrame& frame);

// The whole model; null when the training shapes give no shape model.
std::unique_ptr<RK_AutoMesh> BuildHeadCheck(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes,
                                            const CanonicalFrame& frame);
