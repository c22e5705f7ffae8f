#pragma once
// One picture's whole job in the osprel program: decode it, hand it to the
// library, draw the results when asked. The library must be initialised.
// Thread safety: none (the library is called from one thread at a time).

#include <cstddef>

#include "tools/osprel/options.h"
#include "tools/osprel/report.h"

// Analyses options.images[index]; a picture that cannot be decoded,
// analysed or drawn comes back with the reason in its error fields.
PictureResult run_picture(const OsprelOptions& options, std::size_t index);

// True when the library gave a full result and any drawing asked for was written.
bool full_result(const PictureResult& r);

// True when the picture could not be read, the library refused it or its
// drawing was not written (a picture analysed without a head is no failure).
bool failed(const PictureResult& r);
