/*
 * Stores training windows as parallel arrays: raw pixels back to back, one target and one mirror
 * flag per window. Network inputs are computed from the raw pixels when asked for, by the
 * preparation that fits the set's kind. A running count of the positives must follow each change
 * of the arrays, because the class weights are worked out from it.
 */
#include "tools/trainer/SampleSet.h"

WindowSet::WindowSet(WindowKind kind, const XWindowPrep& prep) : m_kind(kind), m_prep(prep) {}

std::int32_t WindowSet::width() const {
  switch (m_kind) {
    case WindowKind::kCandidate:
      return kCandidateWindowSize;
    case WindowKind::kFace:
      return kFaceWindowSize;
    case WindowKind::kEye:
      return kEyeWindowWidth;
  }
  return 0;
}

std::int32_t WindowSet::height() const { return m_kind == WindowKind::kEye ? kEyeWindowHeight : width(); }

std::int32_t WindowSet::input_count() const { return width() * height(); }

void WindowSet::add(const unsigned char* window, bool positive, bool mirrored) {
  add_graded(window, positive ? 1.0f : -1.0f, mirrored);
}

// `window` must hold window_bytes() bytes outside this set, as the insertion may move m_pixels. A
// target of exactly 0 counts as a negative, as in weight().
void WindowSet::add_graded(const unsigned char* window, float target, bool mirrored) {
  m_pixels.insert(m_pixels.end(), window, window + window_bytes());
  m_target.push_back(target);
  m_mirrored.push_back(mirrored ? 1 : 0);
  m_positives += target > 0 ? 1 : 0;
}

// `other` must be a different set of the same kind. Its class weights are not taken over, so call
// `balance` again afterwards.
void WindowSet::append(const WindowSet& other) {
  m_pixels.insert(m_pixels.end(), other.m_pixels.begin(), other.m_pixels.end());
  m_target.insert(m_target.end(), other.m_target.begin(), other.m_target.end());
  m_mirrored.insert(m_mirrored.end(), other.m_mirrored.begin(), other.m_mirrored.end());
  m_positives += other.m_positives;
}

// Closes the gaps in place: `kept` never runs ahead of `i`, so no window still to be read is
// overwritten. `keep` needs size() entries.
void WindowSet::filter(const std::vector<bool>& keep) {
  const std::size_t bytes = window_bytes();
  std::size_t kept = 0;
  m_positives = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!keep[i]) continue;
    std::copy(m_pixels.begin() + static_cast<std::ptrdiff_t>(i * bytes),
              m_pixels.begin() + static_cast<std::ptrdiff_t>((i + 1) * bytes),
              m_pixels.begin() + static_cast<std::ptrdiff_t>(kept * bytes));
    m_target[kept] = m_target[i];
    m_mirrored[kept] = m_mirrored[i];
    m_positives += m_target[kept] > 0 ? 1 : 0;
    ++kept;
  }
  m_pixels.resize(kept * bytes);
  m_target.resize(kept);
  m_mirrored.resize(kept);
}

void WindowSet::set_class_weights(float positive, float negative) {
  m_positive_weight = positive;
  m_negative_weight = negative;
}

// With 100 positives and 300 negatives the weights are 400 / 200 = 2 and 400 / 600 = 0.667, so
// each class totals 200; a share of 0.5 halves the negatives' total. If a class is empty, the
// weights stay as they were.
void WindowSet::balance(float negative_share) {
  if (m_positives == 0 || negatives() == 0) return;
  const double n = static_cast<double>(size());
  m_positive_weight = static_cast<float>(n / (2.0 * static_cast<double>(m_positives)));
  m_negative_weight = static_cast<float>(negative_share * n / (2.0 * static_cast<double>(negatives())));
}

// `values` needs room for input_count() floats.
void WindowSet::inputs(std::size_t i, float* values) const {
  const unsigned char* w = window(i);
  switch (m_kind) {
    case WindowKind::kCandidate:
      XWindowPrep::candidate_inputs(w, values);
      break;
    case WindowKind::kFace:
      m_prep.face_inputs(w, values);
      break;
    case WindowKind::kEye:
      m_prep.eye_inputs(w, mirrored(i), values);
      break;
  }
}
