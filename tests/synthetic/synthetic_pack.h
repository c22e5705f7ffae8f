#pragma once
// A small, consistent KTR.data for the tests, written by the record writers
// before trained models exist. Its records:
// - the head cascade and the verify cascade given by the caller (the model
//   pack's), or for a head check that always passes, a verify cascade whose
//   every stage accepts;
// - a pose set of five poses (frontal, turned left and right, tilted up and
//   down) whose pose shapes are the synthetic face's pictures in the
//   converter's output layout, and a tiny mesh;
// - a regressor cascade over the synthetic face's reduced layout with two
//   stages that move nothing (the fitted shape is the placed mean shape);
// - the synthetic face's converter (tests/fit/converter_fixtures.h);
// - a fit-error model over the reduced layout;
// - an auto mesh whose canonical image is sampled from the FACE outline on
//   an 80 by 64 raster, or, for a head check that always fails, from one
//   landmark (a flat image the check refuses before any verifier).
// With `left_eye_label` other than "LEFT EYE", the output set and the
// reduced layout call the left eye that instead: every record still reads,
// but the converted set has no "LEFT EYE" to take the left eye from.
// Each function returns the file's bytes and the offsets where its records
// end, so tests can cut the file at every boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SyntheticHeadCheck { accepts, refuses };

struct SyntheticPack {
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> record_ends;  // after each record, in file order
};

SyntheticPack synthetic_ktr(const std::vector<unsigned char>& head_cascade,
                            const std::vector<unsigned char>& verify_cascade, SyntheticHeadCheck head_check,
                            const char* left_eye_label = "LEFT EYE");

// The accepting pack in the layout a pose lifter builds its pose shapes in:
// the output set (and the reduced layout) holds the seven annotations
// make_face_x keeps, in its order, without the irises, and the pose set's
// lifter is the grid-mesh lifter of tests/pose/lifter_mesh_fixtures.h
// (the face's full layout on the mesh, the five rotations above) written
// at `lifter_version`: below 4 without pose shapes, so that a load builds
// them; from 4 with the shapes that build gives. Writing a version-4 pack
// prints the build's progress lines on the standard output stream. An
// empty pack when the lifter's shapes cannot be built or written.
SyntheticPack synthetic_on_mesh_ktr(const std::vector<unsigned char>& head_cascade,
                                    const std::vector<unsigned char>& verify_cascade, std::int32_t lifter_version);

// The raster of the canonical face image.
constexpr int kSyntheticCanonicalRows = 80;
constexpr int kSyntheticCanonicalCols = 64;
