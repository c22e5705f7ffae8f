#pragma once
// Element-level record reading shared by the container readers.
//
// rk_read(stream, value) reads one element in its record format: numbers as
// their little-endian bytes, a bool as one byte, and objects through their own
// `read(stream)` member, which returns the stream or null.
//
// rk_min_record_bytes<T>() is the fewest bytes one element record can take.
// Readers multiply it by a count from the file and compare with what remains
// before they allocate, so no count can make them allocate beyond what the
// file could fill. Classes with a record state their minimum as
// `static constexpr std::size_t kMinRecordBytes`; others count as one byte.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/RK_InStream.h"

namespace rk_detail {
template <class T, class = void>
struct MinRecordBytes {
  static constexpr std::size_t value = 1;
};
template <class T>
struct MinRecordBytes<T, std::void_t<decltype(T::kMinRecordBytes)>> {
  static constexpr std::size_t value = T::kMinRecordBytes;
};
}  // namespace rk_detail

template <class T>
constexpr std::size_t rk_min_record_bytes() {
  if constexpr (std::is_same<T, bool>::value) {
    return 1;
  } else if constexpr (std::is_arithmetic<T>::value) {
    return sizeof(T);
  } else {
    return rk_detail::MinRecordBytes<T>::value;
  }
}

template <class T>
bool rk_read(RK_InStream& in, T& value) {
  if constexpr (std::is_same<T, bool>::value) {
    std::uint8_t byte = 0;
    if (!in.read_value(byte)) return false;
    value = byte != 0;
    return true;
  } else if constexpr (std::is_arithmetic<T>::value) {
    return in.read_value(value);
  } else {
    return value.read(in) != nullptr;
  }
}

// Reads `count` elements stored back to back: numbers in one block transfer,
// everything else element by element.
template <class T>
bool rk_read_elements(RK_InStream& in, T* first, std::size_t count) {
  if constexpr (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value) {
    return in.read(first, count * sizeof(T));
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      if (!rk_read(in, first[i])) return false;
    }
    return true;
  }
}
