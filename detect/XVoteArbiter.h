#pragma once
// XVoteArbiter: merges the face finder's detections into faces by voting
// across position and scale.
//
// Each detection votes for the cells (x, y, level) within 2 pixels of its
// centre at its own level and the two levels either side. Every cell keeps a
// count 0 .. 255 and sits in the bucket of its count; a bucket is a queue
// (cells enter at the back when their count changes, and are taken from the
// front). From the fullest bucket down, the front cell seeds a face: the
// connected cells with votes around it give the face's centre of mass and
// are removed, then every cell that overlaps the new face at any level is
// removed. Faces come out in that order.
//
// The cells live in a pool sized for the detections before voting starts
// (each detection makes at most 125 cells), found through an open-addressing
// index; both keep their storage for the next call, so arbitration
// allocates only when it meets more detections than before.
// Thread safety: none.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "detect/XFaceRecord.h"

class XVoteArbiter {
 public:
  // Faces (top-left corner at their level, and the level) from the
  // detections, voting over `levels` levels (0 .. levels - 1).
  void Arbitrate(const std::vector<XDetection>& detections, std::int32_t levels, std::vector<XDetection>& faces);

 private:
  struct Cell {
    XDetection place;
    std::int32_t count = 0;
    Cell* earlier = nullptr;  // neighbours in the cell's bucket
    Cell* later = nullptr;
  };
  struct Bucket {
    Cell* front = nullptr;
    Cell* back = nullptr;
  };
  // A face's centre at one level and the half side of the square it clears.
  struct Extent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t half = 0;
  };
  struct Mass {
    std::int64_t weight = 0;
    std::int64_t level_sum = 0;
    double x_sum = 0.0;
    double y_sum = 0.0;
  };

  void vote(const XDetection& detection, std::int32_t levels);
  void prepare(std::size_t detections);
  // The index slot of a place: the slot holding its cell, or the empty slot
  // where it would go.
  std::size_t slot(const XDetection& place) const;
  Cell* find(const XDetection& place);
  Cell& find_or_add(const XDetection& place);
  void set_count(Cell& cell, std::int32_t count);
  void unlink(Cell& cell);
  Mass collect(Cell& seed);
  void remove_overlaps(std::int32_t cx, std::int32_t cy, std::int32_t level, std::int32_t levels);

  std::vector<Cell> m_cells;         // never grows past its reserved size within a call
  std::vector<std::int32_t> m_index;  // 1 + pool position of a cell, 0 for an empty slot
  Bucket m_buckets[256];
  std::vector<Cell*> m_stack;
  std::vector<Extent> m_extents;
};
