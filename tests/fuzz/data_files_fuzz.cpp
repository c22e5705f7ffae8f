// Fuzz target for the data-file readers: the bytes are read both as an
// HS.data and as a KTR.data by one engine, which must answer true or false
// without crashing, aborting or allocating beyond what the bytes could fill.

#include <cstddef>
#include <cstdint>

#include "core/RK_InStream.h"
#include "engine/RK_Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RK_Engine engine;
  RK_InStream head_search(data, size);
  engine.read_head_search(head_search);
  RK_InStream full(data, size);
  engine.read_full(full);
  return 0;
}
