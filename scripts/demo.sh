#!/usr/bin/env bash
# Sets up the machine, builds the library, the osprel program and the model
# pack, and analyses a photograph (default: the bundled sample), printing the
# result as JSON and drawing it into build/demo.png. Installs and builds only
# what that needs: no test frameworks, cross-compilers or Wine
# (scripts/test.sh adds those).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
photo=${1:-$root/tests/data/photos/grace_hopper.jpg}
"$root/scripts/setup.sh" run
BUILD_DIR=$root/build BUILD_TARGETS="osprel osprel_models" "$root/scripts/build.sh" \
  -DOSPREL_BUILD_TESTS=OFF -DOSPREL_BUILD_BENCH=OFF -DOSPREL_BUILD_INSTALLER=OFF -DOSPREL_BUILD_WINDOWS=OFF \
  > "$root/build.demo.log" 2>&1 || { tail -40 "$root/build.demo.log"; exit 1; }
status=0
"$root/build/tools/osprel/osprel" --json --draw "$root/build/demo.png" "$photo" || status=$?
if [ "$status" -eq 0 ]; then
  echo "drawing: $root/build/demo.png"
elif [ "$status" -eq 1 ]; then
  echo "the library gave no full result for this photo (the reason is in the JSON above); drawing: $root/build/demo.png"
else
  exit "$status"
fi
