#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
#   scripts/test.sh             the normal build (build/)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
if [ "${1:-}" = "--sanitize" ]; then
  export BUILD_DIR=$root/build-asan BUILD_TYPE=RelWithDebInfo
  # intercept_tls_get_addr=0: GCC 12's interceptor of __tls_get_addr can take
  # a dynamic TLS block for an old glibc's header and read a wild address
  # from before it; the leak checker's tracer then dies at exit ("Tracer
  # caught signal 11") after a test has passed, now and then.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # -O1 with line tables: what the sanitizers' reports need, compiled in
  # half the time of -O2 -g.
  "$root/scripts/build.sh" -DOSPREL_SANITIZE=ON -DOSPREL_BUILD_TESTS=ON -DOSPREL_BUILD_BENCH=OFF -DOSPREL_BUILD_INSTALLER=OFF \
    -DOSPREL_BUILD_WINDOWS=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
else
  export BUILD_DIR=$root/build
  # The options are given in full: the run command (scripts/demo.sh) may
  # have configured build/ without the tests.
  "$root/scripts/build.sh" -DOSPREL_BUILD_TESTS=ON -DOSPREL_BUILD_BENCH=ON -DOSPREL_BUILD_INSTALLER=ON \
    -DOSPREL_BUILD_WINDOWS=ON
fi
ctest --test-dir "$BUILD_DIR" --output-on-failure -j2
