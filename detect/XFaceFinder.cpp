#include "detect/XFaceFinder.h"

#include <algorithm>
#include <utility>

namespace {

// Names under which the compiled-in networks are looked up, in network order.
const char* const kNetworkNames[XFaceFinder::kNetworkCount] = {"umec", "face17c", "face18c", "eye"};
// Input units each network needs: its window and the bias unit.
const std::int32_t kNetworkInputs[XFaceFinder::kNetworkCount] = {kCandidateInputs + 1, kFaceInputs + 1,
                                                                 kFaceInputs + 1, kEyeInputs + 1};

constexpr std::int32_t kWindow = 20;      // the face window's side at its level
constexpr std::int32_t kBlock = 10;       // candidate centre blocks
constexpr std::int32_t kVerifyReach = 6;  // verification windows: centre +-6 in steps of 2
constexpr std::int32_t kEyeLevelsDown = 7;

}  // namespace

XFaceFinder::XFaceFinder() : m_compiled_in(true) { Initialise(); }

XFaceFinder::XFaceFinder(std::unique_ptr<NeuralNet> candidate, std::unique_ptr<NeuralNet> face17c,
                         std::unique_ptr<NeuralNet> face18c, std::unique_ptr<NeuralNet> eye)
    : m_networks{std::move(candidate), std::move(face17c), std::move(face18c), std::move(eye)} {
  m_initialised = networks_fit();
}

bool XFaceFinder::Initialise() {
  if (m_initialised) return true;
  if (!m_compiled_in) return false;
  for (std::int32_t i = 0; i < kNetworkCount; ++i) {
    m_networks[i] = LoadNetwork(kNetworkNames[i]);
    if (m_networks[i] && !LoadWeights(*m_networks[i], kNetworkNames[i])) m_networks[i].reset();
  }
  m_initialised = networks_fit();
  return m_initialised;
}

bool XFaceFinder::networks_fit() const {
  for (std::int32_t i = 0; i < kNetworkCount; ++i) {
    if (!m_networks[i] || m_networks[i]->input_count() != kNetworkInputs[i]) return false;
  }
  return true;
}

std::int32_t XFaceFinder::FindFaces(std::int32_t width, std::int32_t height, const unsigned char* pixels,
                                    std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                                    std::int32_t min_size, std::int32_t max_size, std::vector<XFaceRecord>& out) {
  out.clear();
  m_stats = XSearchStats();
  if (!Initialise() || pixels == nullptr) return 0;
  const std::int32_t levels = XLevelCount(width, height, kWindow);
  if (levels == 0) return 0;
  const XLevelRange range = XSearchLevels(levels, min_size, max_size);
  m_stats.levels = levels;
  m_stats.range = range;

  m_pyramid.build(pixels, width, height, range.built);
  m_found.reset(width, height);
  m_detections.clear();
  for (std::int32_t level = range.max_level; level >= range.min_level; --level) {
    search_level(level, range, x0, x1, y0, y1);
  }

  m_stats.detections = static_cast<std::int32_t>(m_detections.size());
  m_arbiter.Arbitrate(m_detections, levels, m_faces);
  for (const XDetection& face : m_faces) out.push_back(face_record(face));

  m_pyramid.clear();
  return static_cast<std::int32_t>(out.size());
}

// One level of the search loop: the candidate scan, then verification of
// each candidate in order; every detection covers its area of the buffer.
void XFaceFinder::search_level(std::int32_t level, const XLevelRange& range, std::int32_t x0, std::int32_t x1,
                               std::int32_t y0, std::int32_t y1) {
  const XLevel& image = m_pyramid.level(level);
  m_found.level_view(level, image.width, image.height, m_level_view);

  const double s = XScale(-level);
  const std::int32_t first_x = std::clamp(XRound(x0 * s), 0, image.width - 1);
  const std::int32_t end_x = std::clamp(XRound(x1 * s), 0, image.width);
  const std::int32_t first_y = std::clamp(XRound(y0 * s), 0, image.height - 1);
  const std::int32_t end_y = std::clamp(XRound(y1 * s), 0, image.height);

  m_candidates.clear();
  for (std::int32_t by = first_y / kBlock + kBlock; by < end_y; by += kBlock) {
    for (std::int32_t bx = kBlock * (first_x / kBlock); bx < end_x; bx += kBlock) {
      if (block_is_found(bx, by)) continue;
      if (candidate_fires(image, bx, by)) m_candidates.push_back({bx - 5, by - 5, level});
    }
  }

  m_stats.candidates += static_cast<std::int32_t>(m_candidates.size());
  for (const XDetection& candidate : m_candidates) {
    XDetection detection;
    if (!verify(candidate, range.built, detection)) continue;
    m_detections.push_back(detection);
    m_found.mark(detection);
  }
}

// The skip test: of the block's pixels inside the level, i in all and j
// covered by faces found already; skipped when j > i - 5.
bool XFaceFinder::block_is_found(std::int32_t bx, std::int32_t by) const {
  std::int32_t inside = 0, covered = 0;
  const std::int32_t last_x = std::min(bx + kBlock, m_level_view.width());
  const std::int32_t last_y = std::min(by + kBlock, m_level_view.height());
  for (std::int32_t y = std::max(by, 0); y < last_y; ++y) {
    const unsigned char* row = m_level_view.row(y);
    for (std::int32_t x = std::max(bx, 0); x < last_x; ++x) {
      ++inside;
      covered += row[x] == 255 ? 1 : 0;
    }
  }
  return covered > inside - 5;
}

// The 30 x 30 window around the block, edge pixels repeated outside the level.
bool XFaceFinder::candidate_fires(const XLevel& level, std::int32_t bx, std::int32_t by) {
  ReadClampedWindow(level.pixels, level.width, level.height, bx - kBlock, by - kBlock, kCandidateWindowSize,
                    kCandidateWindowSize, m_window);
  XWindowPrep::candidate_inputs(m_window, m_inputs);
  NeuralNet& net = *m_networks[kCandidateNet];
  net.set_inputs(m_inputs);
  ++m_stats.candidate_windows;
  return FastForwardPass(net) > 0.0f;
}

// Verification at the candidate's level and the levels either side: 7 x 7
// window centres 2 pixels apart around the candidate's centre at each level;
// the hits' mean level and mean buffer position give the detection.
bool XFaceFinder::verify(const XDetection& candidate, std::int32_t built, XDetection& detection) {
  std::int32_t hits = 0, level_sum = 0;
  double x_sum = 0.0, y_sum = 0.0;
  for (std::int32_t i = candidate.level - 1; i <= candidate.level + 1; ++i) {
    if (i < 0 || i >= built) continue;
    const double to_level = XScale(candidate.level - i);
    const std::int32_t cx = XRound((candidate.x + 10) * to_level);
    const std::int32_t cy = XRound((candidate.y + 10) * to_level);
    const double to_buffer = XScale(i);
    for (std::int32_t py = cy - kVerifyReach; py <= cy + kVerifyReach; py += 2) {
      for (std::int32_t px = cx - kVerifyReach; px <= cx + kVerifyReach; px += 2) {
        if (!face_window_hits(m_pyramid.level(i), px, py)) continue;
        level_sum += i;
        x_sum += px * to_buffer;
        y_sum += py * to_buffer;
        ++hits;
      }
    }
  }
  if (hits == 0) return false;
  const std::int32_t m = std::clamp(XRound(static_cast<double>(level_sum) / hits), 0, built - 1);
  const double to_level = XScale(m);
  detection = {XRound(x_sum / hits / to_level) - 10, XRound(y_sum / hits / to_level) - 10, m};
  return true;
}

// Both verifiers must answer above 0 for the 20 x 20 window centred on
// (px, py); the second sees the same inputs and runs only after the first.
bool XFaceFinder::face_window_hits(const XLevel& level, std::int32_t px, std::int32_t py) {
  ReadClampedWindow(level.pixels, level.width, level.height, px - 10, py - 10, kFaceWindowSize, kFaceWindowSize,
                    m_window);
  m_prep.face_inputs(m_window, m_inputs);
  NeuralNet& first = *m_networks[kFace17cNet];
  first.set_inputs(m_inputs);
  ++m_stats.face17c_windows;
  if (FastForwardPass(first) <= 0.0f) return false;
  NeuralNet& second = *m_networks[kFace18cNet];
  second.set_inputs(m_inputs);
  ++m_stats.face18c_windows;
  return FastForwardPass(second) > 0.0f;
}

XFaceRecord XFaceFinder::face_record(const XDetection& face) {
  const double s = XScale(face.level);
  XFaceRecord record;
  record.left = XRound(face.x * s);
  record.top = XRound(face.y * s);
  record.right = XRound((face.x + kWindow) * s);
  record.bottom = XRound((face.y + kWindow) * s);
  find_eyes(face, record);
  return record;
}

namespace {

// One half of a face in the eye search: its window range at the search level
// and the weighted sums of the windows the eye network accepts.
struct EyeHalf {
  std::int32_t first_x = 0;
  std::int32_t end_x = 0;
  bool mirrored = false;
  double weight = 0.0;
  double x_sum = 0.0;
  double y_sum = 0.0;

  bool found() const { return weight > 0.0; }
  std::int32_t eye_x() const { return XRound(x_sum / weight); }
  std::int32_t eye_y() const { return XRound(y_sum / weight); }
};

}  // namespace

// The eyes of one face, searched 7 levels below the face's own (level 0 for
// faces 7 to 10 levels down, none for smaller faces). Windows of the right
// half are mirrored so that one network serves both eyes.
void XFaceFinder::find_eyes(const XDetection& face, XFaceRecord& record) {
  std::int32_t e = face.level - kEyeLevelsDown;
  if (e < -3 || e >= m_pyramid.levels()) return;
  e = std::max(e, 0);
  const XLevel& level = m_pyramid.level(e);
  const double s = XScale(face.level - e);
  const std::int32_t last_x = level.width - (kEyeWindowWidth - 1);
  EyeHalf halves[2];
  halves[0].first_x = std::max(0, XRound((face.x + 10) * s) - 12);  // right half
  halves[0].end_x = std::min(XRound((face.x + 20) * s) - 12, last_x);
  halves[0].mirrored = true;
  halves[1].first_x = std::max(0, XRound(face.x * s) - 12);  // left half
  halves[1].end_x = std::min(XRound((face.x + 10) * s) - 12, last_x);
  const std::int32_t first_y = std::max(0, XRound(face.y * s) - 7);
  const std::int32_t end_y = std::min(XRound((face.y + 10) * s) - 15, level.height - (kEyeWindowHeight - 1));
  const double to_buffer = XScale(e);

  NeuralNet& net = *m_networks[kEyeNet];
  for (EyeHalf& half : halves) {
    for (std::int32_t y = first_y; y < end_y; ++y) {
      for (std::int32_t x = half.first_x; x < half.end_x; ++x) {
        ReadClampedWindow(level.pixels, level.width, level.height, x, y, kEyeWindowWidth, kEyeWindowHeight,
                          m_window);
        m_prep.eye_inputs(m_window, half.mirrored, m_inputs);
        net.set_inputs(m_inputs);
        ++m_stats.eye_windows;
        const double o = FastForwardPass(net);
        if (o <= 0.0) continue;
        half.weight += o;
        half.x_sum += o * (x + 12) * to_buffer;
        half.y_sum += o * (y + 7) * to_buffer;
      }
    }
  }
  const EyeHalf& right = halves[0];
  const EyeHalf& left = halves[1];
  record.right_half_found = right.found() ? 1 : 0;
  record.left_half_found = left.found() ? 1 : 0;
  if (right.found()) {
    record.right_half_eye_x = right.eye_x();
    record.right_half_eye_y = right.eye_y();
  }
  if (left.found()) {
    record.left_half_eye_x = left.eye_x();
    record.left_half_eye_y = left.eye_y();
  }
}
