#pragma once
// rk_coord: a plain pair of 32-bit integers; record: two int32.

#include <cstdint>

#include "core/RK_Record.h"

struct rk_coord {
  static constexpr std::size_t kMinRecordBytes = 8;

  std::int32_t x = 0;
  std::int32_t y = 0;

  RK_InStream* read(RK_InStream& in) { return in.read_value(x) && in.read_value(y) ? &in : nullptr; }
};
