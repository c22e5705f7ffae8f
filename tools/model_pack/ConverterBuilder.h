#pragma once
// ConverterBuilder: the annotation converter of the model pack, from the
// mean 3-D face and the training annotations in the output layout.
// - pose estimator: RK_POSIT over the reduced points of the mean face,
//   about their centroid;
// - template shapes: the mean face's pictures at every 10 degrees, rows by
//   the second angle (yaw, -yaw_bins..yaw_bins), columns by the first
//   (pitch, -pitch_bins..pitch_bins);
// - output template: the frontal picture, every annotation used;
// - output shape model: RK_PCA over the training shapes and their mirror
//   images, each aligned to the frontal picture by a similarity transform,
//   keeping `percent` of the variance, in an RK_ShapeModel2D with the
//   output template.
// Thread safety: no state.

#include <memory>
#include <vector>

#include "fit/RK_AnnoConverter.h"
#include "tools/model_pack/MeanFace3D.h"

struct ConverterBins {
  int yaw_bins = 6;
  int pitch_bins = 3;
};

// The output template: the frontal picture of the mean face.
RK_AnnoModel2D OutputTemplate(const MeanFace3D& face);

// The flat shape (frame pixels) of each output-layout model and of its
// mirror image, aligned to `reference` by a similarity transform. Models
// without the output layout are skipped.
std::vector<RK_Vector> AlignedWithMirrors(const std::vector<RK_AnnoModel2D>& shapes, const RK_Vector& reference);

// `x` carried onto `target` by their least-squares similarity transform.
RK_Vector AlignedTo(const RK_Vector& x, const RK_Vector& target);

// Null when the training shapes give no model.
std::unique_ptr<RK_AnnoConverter> BuildConverter(const MeanFace3D& face, const std::vector<RK_AnnoModel2D>& shapes,
                                                 const ConverterBins& bins, float percent);
