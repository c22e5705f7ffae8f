#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default: build).
# Extra arguments go to the CMake configure step; BUILD_TARGETS (space
# separated) builds only those targets instead of everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "$@" > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2 ${BUILD_TARGETS:+--target $BUILD_TARGETS}
