#pragma once
// osprel --jobs N: the pictures analysed by N worker processes, one JSON line
// per picture on standard output in the order given, whatever order the
// workers finish in; progress and a summary on standard error.

#include "tools/osprel/options.h"

// The library must be initialised. Exit status: 0 when every picture got a
// full result, 1 otherwise.
int run_batch(const OsprelOptions& options);
