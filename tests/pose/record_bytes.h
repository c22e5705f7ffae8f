#pragma once
// The bytes a record writer produces for one object, for the pose record
// tests. Writers that can fail (those holding an image) must succeed.

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "tools/writers/RK_OutStream.h"

template <class T>
std::vector<unsigned char> RecordBytes(const T& object) {
  RK_OutStream out;
  if constexpr (std::is_same<decltype(rk_write(out, object)), bool>::value) {
    EXPECT_TRUE(rk_write(out, object));
  } else {
    rk_write(out, object);
  }
  return out.bytes();
}
