#pragma once
// Writers for the core records, mirroring the readers one for one:
// numbers, bools (one byte), strings, fixed vectors, rk_coord, and the Array,
// Array2D and List containers over any element that has a writer.
// Element writers are found by overload (rk_write) so new record types add
// their own rk_write next to their writer.

#include <cstdint>
#include <type_traits>

#include "core/RK_Array.h"
#include "core/RK_Array2D.h"
#include "core/RK_List.h"
#include "core/RK_String.h"
#include "core/RK_Vector2D.h"
#include "core/RK_Vector3D.h"
#include "core/rk_coord.h"
#include "tools/writers/RK_OutStream.h"

template <class T>
std::enable_if_t<std::is_arithmetic<T>::value> rk_write(RK_OutStream& out, T value) {
  out.write_value(value);
}

// String record: int32 byte count including the NUL, then the bytes.
void rk_write(RK_OutStream& out, const RK_String& s);
void rk_write(RK_OutStream& out, const RK_Vector2D& v);
void rk_write(RK_OutStream& out, const RK_Vector3D& v);
void rk_write(RK_OutStream& out, const rk_coord& c);

// Array record with an explicit count field (the reader ignores it; tests use
// it to write disagreeing counts).
template <class T>
void rk_write_array(RK_OutStream& out, const RK_Array<T>& a, std::int64_t count_field) {
  out.write_value(count_field);
  out.write_value(static_cast<std::int64_t>(a.first()));
  out.write_value(static_cast<std::int64_t>(a.last()));
  for (std::int32_t i = a.first(); i <= a.last() && !a.empty(); ++i) rk_write(out, a[i]);
}

template <class T>
void rk_write(RK_OutStream& out, const RK_Array<T>& a) {
  rk_write_array(out, a, static_cast<std::int64_t>(a.count()));
}

template <class T>
void rk_write(RK_OutStream& out, const RK_Array2D<T>& a) {
  out.write_value(a.first_row());
  out.write_value(a.last_row());
  out.write_value(a.first_col());
  out.write_value(a.last_col());
  rk_write(out, static_cast<const RK_Array<T>&>(a));
}

template <class T>
void rk_write(RK_OutStream& out, const RK_List<T>& list) {
  out.write_value(list.count());
  for (std::int32_t i = 0; i < list.count(); ++i) rk_write(out, list[i]);
}
