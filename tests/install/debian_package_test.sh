#!/usr/bin/env bash
# Packages the build with cpack, unpacks the .deb with dpkg-deb and runs its
# osprel on the photo: the same JSON as the build's osprel, with no
# LD_LIBRARY_PATH (the program finds its library through its RUNPATH and its
# model pack beside itself). The package's dependencies are zlib, the C/C++
# runtime and OpenCV's image decoding.
#   debian_package_test.sh BUILD WORK PHOTO CPACK DPKG_DEB
set -euo pipefail
build=$1 work=$2 photo=$3 cpack=$4 dpkg_deb=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/*.deb)
"$dpkg_deb" -x "$deb" "$work/root"

depends=$("$dpkg_deb" -f "$deb" Depends)
for wanted in zlib1g libopencv-imgcodecs; do
  [[ $depends == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
extra=$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/ .*//' | grep -v -E '^(libc6|libgcc-s1|libstdc\+\+6|zlib1g|libopencv-(core|imgproc|imgcodecs)[0-9]+)$' || true)
[ -z "$extra" ] || fail "unexpected dependencies: $extra"

env -u LD_LIBRARY_PATH "$work/root/usr/bin/osprel" --json "$photo" > "$work/package.json" 2> "$work/package.err" \
  || fail "packaged osprel: $(cat "$work/package.err")"
"$build/tools/osprel/osprel" --json --models "$build/models" "$photo" > "$work/build.json" 2> /dev/null \
  || fail "build's osprel failed"
grep -q '"eyes": ' "$work/package.json" || fail "no eyes: $(cat "$work/package.json")"
cmp -s "$work/package.json" "$work/build.json" || fail "package and build differ: $(cat "$work/package.json" "$work/build.json")"
echo "package $(basename "$deb"): $depends"
