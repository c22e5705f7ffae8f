#pragma once
// XFaceFinder: finds upright frontal faces, and the eyes in them, in an 8-bit
// grey picture with four neural networks: "umec" (candidate network, 30 x 30
// windows), "face17c" and "face18c" (face verifiers, 20 x 20 windows) and
// "eye" (25 x 15 windows), kept in that order as networks 0 to 3.
//
// FindFaces scans a 1.2 pyramid from the largest face size down: a candidate
// window per 10 x 10 block (blocks inside faces already found are skipped),
// verification of each candidate at three levels after lighting correction
// and masked equalisation, merging of the detections by voting, and an eye
// search inside every face large enough for it. LocateEyes and CheckHead are
// the engine's two uses of it (eyes inside a head box, confirmation of a
// canonical face image).
//
// The finder owns its networks, its masks and lighting matrix (XWindowPrep),
// its per-window scratch and the storage of its searches (pyramid levels,
// found-area mask, candidate and detection lists, vote cells), which it keeps
// from one search to the next: a search allocates only when it needs more
// room than the previous ones, and never per window. The caller's buffer is
// borrowed for the call only. Construction with the
// compiled-in networks parses their texts (a few milliseconds); the engine
// builds one finder at library load. The networks' activations change during
// a search, so one finder serves one search at a time. Thread safety: none.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RK_Array2D.h"
#include "core/RK_NBox.h"
#include "core/RK_Vector2D.h"
#include "detect/NeuralNet.h"
#include "detect/XFaceRecord.h"
#include "detect/XFoundArea.h"
#include "detect/XPyramid.h"
#include "detect/XVoteArbiter.h"
#include "detect/XWindowPrep.h"
#include "image/RK_Image.h"

// What the last FindFaces call searched and how many windows each network saw.
struct XSearchStats {
  std::int32_t levels = 0;  // pyramid levels of 20 x 20 windows that fit the buffer
  XLevelRange range;        // levels searched and built
  std::int32_t candidates = 0;
  std::int32_t detections = 0;
  std::int64_t candidate_windows = 0;  // "umec"
  std::int64_t face17c_windows = 0;
  std::int64_t face18c_windows = 0;
  std::int64_t eye_windows = 0;
};

class XFaceFinder {
 public:
  enum Network { kCandidateNet = 0, kFace17cNet = 1, kFace18cNet = 2, kEyeNet = 3, kNetworkCount = 4 };

  // Loads the compiled-in networks with their weights (Initialise).
  XFaceFinder();
  // A finder on the given networks, in the order candidate, face17c, face18c,
  // eye. Each must take its window (900, 400, 400 and 375 inputs besides the
  // bias unit); otherwise the finder stays uninitialised and finds nothing.
  XFaceFinder(std::unique_ptr<NeuralNet> candidate, std::unique_ptr<NeuralNet> face17c,
              std::unique_ptr<NeuralNet> face18c, std::unique_ptr<NeuralNet> eye);
  XFaceFinder(const XFaceFinder&) = delete;
  XFaceFinder& operator=(const XFaceFinder&) = delete;

  // Loads the compiled-in networks unless the finder is initialised already
  // (a finder built on given networks never loads them); true when it is
  // initialised afterwards.
  bool Initialise();
  bool initialised() const { return m_initialised; }

  // Searches the top-down buffer of width x height bytes for faces of
  // min_size .. max_size pixels, placing candidate blocks within columns
  // x0 .. x1 and rows y0 .. y1 (callers pass the whole buffer). Replaces
  // `out` with one record per face, in the order found, and returns their
  // number (0 for a buffer under 20 pixels either way or an uninitialised
  // finder). The buffer is only borrowed for the call.
  std::int32_t FindFaces(std::int32_t width, std::int32_t height, const unsigned char* pixels, std::int32_t x0,
                         std::int32_t x1, std::int32_t y0, std::int32_t y1, std::int32_t min_size,
                         std::int32_t max_size, std::vector<XFaceRecord>& out);

  // The eyes inside a head box of the working picture (bottom row first):
  // searches a grey crop of the box and takes the eyes of the best face
  // (both eyes found before one, one before none, then the largest). On true
  // the points are normalised positions in the whole picture (x from the
  // left, y from the bottom) of the subject's right and left eye; on false
  // (picture or crop under 50 pixels either way, no face inside the crop)
  // they are unchanged.
  bool LocateEyes(const RK_Image& image, const RK_NBox& head_box, RK_Vector2D& right_eye, RK_Vector2D& left_eye);

  // True when the upright canonical face image (rows stored top row first)
  // holds at least one face of 0.45 to 0.75 of its height.
  bool CheckHead(const RK_Array2D<unsigned char>& canonical);

  const XWindowPrep& window_prep() const { return m_prep; }
  NeuralNet* network(Network which) { return m_networks[which].get(); }
  const XSearchStats& last_search_stats() const { return m_stats; }

 private:
  bool networks_fit() const;
  void search_level(std::int32_t level, const XLevelRange& range, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                    std::int32_t y1);
  bool candidate_fires(const XLevel& level, std::int32_t bx, std::int32_t by);
  bool block_is_found(std::int32_t bx, std::int32_t by) const;
  bool verify(const XDetection& candidate, std::int32_t built, XDetection& detection);
  bool face_window_hits(const XLevel& level, std::int32_t px, std::int32_t py);
  XFaceRecord face_record(const XDetection& face);
  void find_eyes(const XDetection& face, XFaceRecord& record);

  bool m_initialised = false;
  bool m_compiled_in = false;  // built on the compiled-in networks
  std::unique_ptr<NeuralNet> m_networks[kNetworkCount];
  XWindowPrep m_prep;  // face mask, eye mask, lighting matrix

  // Per-search state; only its storage outlives a search.
  XPyramid m_pyramid;
  XFoundArea m_found;
  XByteImage m_level_view{"foundview"};
  std::vector<XDetection> m_candidates;
  std::vector<XDetection> m_detections;
  std::vector<XDetection> m_faces;
  XVoteArbiter m_arbiter;
  XSearchStats m_stats;

  // Per-window scratch.
  unsigned char m_window[kCandidateInputs];
  float m_inputs[kCandidateInputs];
};
