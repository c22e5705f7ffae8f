#include "detect/XWindowPrep.h"

#include <algorithm>

namespace {

// The face mask's first inside column on row r (the last is 19 minus it):
// rows 0 and 19 start at 5, rows 1 and 18 at 4, ..., rows 4 to 15 at 1.
std::int32_t face_mask_margin(std::int32_t r) {
  const std::int32_t from_edge = std::min(r, kFaceWindowSize - 1 - r);
  return from_edge >= 4 ? 1 : 5 - from_edge;
}

// Equalises `count` values (each below kLightingLevels) into inputs: the
// histogram counts the values whose mask byte is not 0 (all of them without a
// mask), value v maps to (2 K(v) + h(v)) / n - 1, and input k is the mapped
// value values[order ? order[k] : k]. Only the span of values present is
// cleared and mapped; without a mask, only the values present.
template <class Value>
void equalise(const Value* values, std::int32_t count, const unsigned char* mask, const std::int32_t* order,
              float* inputs) {
  std::int32_t low = values[0], high = values[0];
  for (std::int32_t k = 1; k < count; ++k) {
    low = std::min<std::int32_t>(low, values[k]);
    high = std::max<std::int32_t>(high, values[k]);
  }
  std::int32_t histogram[kLightingLevels];
  std::fill(histogram + low, histogram + high + 1, 0);
  std::int32_t counted = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    if (mask && mask[k] == 0) continue;
    ++histogram[values[k]];
    ++counted;
  }
  float map[kLightingLevels];
  std::int32_t below = 0;
  for (std::int32_t v = low; v <= high; ++v) {
    if (mask == nullptr && histogram[v] == 0) continue;
    map[v] = static_cast<float>((2.0 * below + histogram[v]) / counted - 1.0);
    below += histogram[v];
  }
  for (std::int32_t k = 0; k < count; ++k) inputs[k] = map[values[order ? order[k] : k]];
}

// Window offset of eye input k when rows are read backwards.
struct MirroredEyeOrder {
  std::int32_t index[kEyeInputs];
  MirroredEyeOrder() {
    for (std::int32_t r = 0; r < kEyeWindowHeight; ++r) {
      for (std::int32_t c = 0; c < kEyeWindowWidth; ++c) {
        index[r * kEyeWindowWidth + c] = r * kEyeWindowWidth + kEyeWindowWidth - 1 - c;
      }
    }
  }
};

const MirroredEyeOrder kMirroredEye;

}  // namespace

void ReadClampedWindow(const unsigned char* pixels, std::int32_t width, std::int32_t height, std::int32_t left,
                       std::int32_t top, std::int32_t window_width, std::int32_t window_height, unsigned char* window) {
  for (std::int32_t r = 0; r < window_height; ++r) {
    const std::int32_t y = std::clamp(top + r, 0, height - 1);
    const unsigned char* row = pixels + static_cast<std::int64_t>(y) * width;
    unsigned char* out = window + r * window_width;
    if (left >= 0 && left + window_width <= width) {
      std::copy(row + left, row + left + window_width, out);
      continue;
    }
    for (std::int32_t c = 0; c < window_width; ++c) out[c] = row[std::clamp(left + c, 0, width - 1)];
  }
}

XWindowPrep::XWindowPrep() : m_lighting(3, 3) {
  m_face_mask.fill(kFaceWindowSize, kFaceWindowSize, 255);
  for (std::int32_t r = 0; r < kFaceWindowSize; ++r) {
    const std::int32_t margin = face_mask_margin(r);
    unsigned char* row = m_face_mask.row(r);
    std::fill(row, row + margin, 0);
    std::fill(row + kFaceWindowSize - margin, row + kFaceWindowSize, 0);
  }
  m_eye_mask.fill(kEyeWindowWidth, kEyeWindowHeight, 255);

  XMatrix normal(3, 3);
  for (std::int32_t r = 0; r < kFaceWindowSize; ++r) {
    for (std::int32_t c = 0; c < kFaceWindowSize; ++c) {
      if (m_face_mask.row(r)[c] == 0) continue;
      const double term[3] = {static_cast<double>(c - 10), static_cast<double>(r - 10), 1.0};
      for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t j = 0; j < 3; ++j) normal.at(i, j) += term[i] * term[j];
      }
    }
  }
  m_lighting = normal.inverse();
  for (std::int32_t i = 0; i < 9; ++i) m_plane[i] = m_lighting.at(i / 3, i % 3);
}

void XWindowPrep::candidate_inputs(const unsigned char* window, float* inputs) {
  equalise(window, kCandidateInputs, nullptr, nullptr, inputs);
}

void XWindowPrep::correct_lighting(const unsigned char* window, std::int32_t* values) const {
  std::int32_t sum_x = 0, sum_y = 0, sum = 0;
  for (std::int32_t r = 0; r < kFaceWindowSize; ++r) {
    const unsigned char* row = window + r * kFaceWindowSize;
    const unsigned char* inside = m_face_mask.row(r);
    std::int32_t row_sum = 0;
    for (std::int32_t c = 0; c < kFaceWindowSize; ++c) {
      if (inside[c] == 0) continue;
      sum_x += (c - 10) * row[c];
      row_sum += row[c];
    }
    sum_y += (r - 10) * row_sum;
    sum += row_sum;
  }
  const double a = m_plane[0] * sum_x + m_plane[1] * sum_y + m_plane[2] * sum;
  const double b = m_plane[3] * sum_x + m_plane[4] * sum_y + m_plane[5] * sum;
  const double c = m_plane[6] * sum_x + m_plane[7] * sum_y + m_plane[8] * sum;
  for (std::int32_t r = 0; r < kFaceWindowSize; ++r) {
    const double y_term = b * (r - 10);
    for (std::int32_t col = 0; col < kFaceWindowSize; ++col) {
      const std::int32_t k = r * kFaceWindowSize + col;
      const std::int32_t v = window[k] - static_cast<std::int32_t>(a * (col - 10) + y_term + c - 256.5);
      values[k] = std::clamp(v, 0, kLightingLevels - 1);
    }
  }
}

void XWindowPrep::face_inputs(const unsigned char* window, float* inputs) const {
  std::int32_t values[kFaceInputs];
  correct_lighting(window, values);
  equalise(values, kFaceInputs, m_face_mask.pixels(), nullptr, inputs);
}

void XWindowPrep::eye_inputs(const unsigned char* window, bool mirrored, float* inputs) const {
  // The eye mask holds every pixel of the window, so no mask is the same.
  equalise(window, kEyeInputs, nullptr, mirrored ? kMirroredEye.index : nullptr, inputs);
}
