#pragma once
// What the benchmarks that drive the exports as a host share: the 640x480
// test photograph and the library initialised once, without fine detail,
// with the model pack the build writes.

#include <string>

#include "OsprelKTR.h"

inline std::string BenchPhotoPath() {
  return std::string(OSPREL_SOURCE_DIR) + "/tests/data/photos/astronaut_640x480.jpg";
}

// True once PV_Initialize has accepted the build's model pack.
inline bool BenchLibraryReady() {
  static const bool ready = PV_Initialize((std::string(OSPREL_BINARY_DIR) + "/models").c_str(), 0) == 1;
  return ready;
}
