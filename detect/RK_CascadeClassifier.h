#pragma once
// RK_CascadeClassifier: a boosted LBP cascade read from the library's data
// files (RK_Cascade) and its multi-scale search (RK_LbpCascadeEvaluator,
// which gives OpenCV's detector's results).
//
// Empty from construction until read() or load() succeeds; a failed read
// leaves it empty (no partial or inconsistent cascade is ever searched). The
// object owns its record copy, its evaluator and the grey picture the colour
// search converts into (kept from call to call).
// Thread safety: one search at a time per object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/RK_Array2D.h"
#include "core/RK_InStream.h"
#include "detect/RK_Cascade.h"
#include "detect/RK_LbpCascadeEvaluator.h"
#include "detect/rk_rect.h"

class RK_CascadeClassifier {
 public:
  static constexpr std::size_t kMinRecordBytes = RK_Cascade::kMinRecordBytes;

  // Drops any previous cascade and reads a cascade record. Null on a short
  // read, or when the record is not a boosted LBP cascade that can be
  // evaluated safely (see RK_Cascade::well_formed).
  RK_InStream* read(RK_InStream& in);
  // Loads a cascade held in memory (the tools and tests build them); false,
  // and empty, when it is not well formed.
  bool load(const RK_Cascade& cascade);

  bool empty() const { return m_evaluator.empty(); }
  // The cascade as read (empty vectors while empty()).
  const RK_Cascade& cascade() const { return m_cascade; }
  // The base window, width by height.
  rk_size base_window() const { return rk_size{m_cascade.window_width, m_cascade.window_height}; }

  // The multi-scale search of rows x cols grey pixels (RK_LbpCascadeEvaluator::detect):
  // OpenCV's detectMultiScale results for the same arguments.
  void detect(const std::uint8_t* grey, std::ptrdiff_t stride, int rows, int cols, double scale_step,
              int min_neighbours, rk_size min_size, rk_size max_size, std::vector<rk_rect>& found,
              int threads = 0) {
    m_evaluator.detect(grey, stride, rows, cols, scale_step, min_neighbours, min_size, max_size, found, threads);
  }

  // Working storage of the searches: the upright grey picture of a colour
  // search and the detections.
  RK_Array2D<unsigned char>& upright() { return m_upright; }
  std::vector<rk_rect>& found() { return m_found; }

 private:
  void clear();

  RK_Cascade m_cascade;
  RK_LbpCascadeEvaluator m_evaluator;
  RK_Array2D<unsigned char> m_upright;
  std::vector<rk_rect> m_found;
};
