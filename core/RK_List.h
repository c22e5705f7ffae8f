#pragma once
// RK_List<T>: a growable sequence whose elements never move. Elements are
// allocated `step` at a time as one default-constructed block and reached
// through a table of element pointers; appending assigns into the next
// pre-built element. An element's address stays fixed until the list is
// cleared or destroyed, so other objects (and the host, through the exported
// annotation points) may keep pointers to elements.
//
// Assignment copies into the elements this list already has when there are
// enough of them, so a list that is refilled from call to call allocates
// nothing once it has grown; the elements past the count keep whatever they
// held (append_slot hands them out as they are). A copy that needs more
// elements clears the list and fits the copy in one block.
// Thread safety: none.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/RK_Record.h"

template <class T>
class RK_List {
 public:
  // The int32 element count.
  static constexpr std::size_t kMinRecordBytes = 4;

  explicit RK_List(std::int32_t step = 4) : m_step(step > 0 ? step : 4) {}
  RK_List(const RK_List& other) : m_step(other.m_step) { *this = other; }
  virtual ~RK_List() { release(); }

  // The step becomes the other's count (so a copy that must allocate fits
  // one block; the other's step when it is empty). When this list holds
  // enough elements the other's are assigned into them in place and nothing
  // is allocated or freed; otherwise the list is cleared and rebuilt.
  RK_List& operator=(const RK_List& other) {
    if (&other == this) return *this;
    const std::int32_t step = other.m_count != 0 ? other.m_count : other.m_step;
    if (nblocks() == 0 || other.m_count > capacity()) {
      clear();
      m_step = step;
      for (std::int32_t i = 0; i < other.m_count; ++i) append(other[i]);
      return *this;
    }
    for (std::int32_t i = 0; i < other.m_count; ++i) (*this)[i] = other[i];
    m_count = other.m_count;
    m_step = step;
    return *this;
  }

  void append(const T& value) {
    grow_by_one();
    *m_items[static_cast<std::size_t>(m_count - 1)] = value;
  }
  // Appends a default element (a fresh one of a new block, or the next
  // pre-built one, which keeps whatever it held) and returns it.
  T& append_slot() {
    grow_by_one();
    return *m_items[static_cast<std::size_t>(m_count - 1)];
  }

  T& operator[](std::int32_t i) { return *m_items[static_cast<std::size_t>(i)]; }
  const T& operator[](std::int32_t i) const { return *m_items[static_cast<std::size_t>(i)]; }

  std::int32_t count() const { return m_count; }
  std::int32_t step() const { return m_step; }
  std::int32_t nblocks() const { return static_cast<std::int32_t>(m_blocks.size()); }
  std::int32_t capacity() const { return static_cast<std::int32_t>(m_items.size()); }

  // Sets the count to 0 and keeps every element: the appends that follow
  // assign into them again, so refilling a list allocates nothing until it
  // outgrows what it held.
  void rewind() { m_count = 0; }

  // Destroys every block; the step is kept (4 if it was 0).
  void clear() {
    release();
    if (m_step == 0) m_step = 4;
  }

  // List record: int32 n, then n element records. The list is cleared first
  // and cleared again when an element fails; a count the file could not hold
  // fails before any allocation.
  RK_InStream* read(RK_InStream& in) {
    clear();
    std::int32_t n = 0;
    if (!in.read_value(n) || !in.can_hold(n, rk_min_record_bytes<T>())) return nullptr;
    if (n != 0) m_step = n;
    for (std::int32_t i = 0; i < n; ++i) append_slot();
    for (std::int32_t i = 0; i < n; ++i) {
      if (!rk_read(in, (*this)[i])) {
        clear();
        return nullptr;
      }
    }
    return &in;
  }

 private:
  void grow_by_one() {
    ++m_count;
    if (m_count <= capacity()) return;
    T* block = new T[static_cast<std::size_t>(m_step)];
    m_blocks.push_back(block);
    // One reservation per block, growing geometrically: reserving the exact
    // size for every block would copy the table once per block.
    const std::size_t needed = m_items.size() + static_cast<std::size_t>(m_step);
    if (m_items.capacity() < needed) m_items.reserve(std::max(needed, 2 * m_items.capacity()));
    for (std::int32_t i = 0; i < m_step; ++i) m_items.push_back(block + i);
  }
  void release() {
    for (T* block : m_blocks) delete[] block;
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_items.clear();
    m_items.shrink_to_fit();
    m_count = 0;
  }

  std::int32_t m_count = 0;
  std::int32_t m_step;
  std::vector<T*> m_items;
  std::vector<T*> m_blocks;
};
