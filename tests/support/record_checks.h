#pragma once
// Helpers for record tests: read a record back from a writer's bytes, and
// check that every strict truncation of a valid record fails cleanly.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/RK_InStream.h"
#include "tools/writers/RK_OutStream.h"

// Reads `object` from `bytes` and expects the whole record to be consumed.
template <class T>
::testing::AssertionResult ReadsBackWhole(const std::vector<unsigned char>& bytes, T& object) {
  RK_InStream in(bytes.data(), bytes.size());
  if (object.read(in) != &in) return ::testing::AssertionFailure() << "reader failed on a valid record";
  if (in.remaining() != 0) return ::testing::AssertionFailure() << in.remaining() << " bytes left unread";
  return ::testing::AssertionSuccess();
}

// Every prefix shorter than the record must make a fresh object's reader fail.
template <class T>
::testing::AssertionResult FailsOnEveryTruncation(const std::vector<unsigned char>& bytes) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    RK_InStream in(prefix.data(), prefix.size());
    T object;
    if (object.read(in) != nullptr) {
      return ::testing::AssertionFailure() << "a record cut to " << n << " of " << bytes.size() << " bytes was accepted";
    }
  }
  return ::testing::AssertionSuccess();
}
