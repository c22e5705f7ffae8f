#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix, builds the C
# host against it with find_package and with pkg-config, and checks that both
# hosts and the installed osprel (using its own model pack, found from where
# it lies) give the same head box and eyes for the photo without fine detail;
# with a KTR.data in the pack, the installed osprel fits the photo with it.
#   installed_tree_test.sh BUILD WORK PHOTO TO_PPM HOST_SOURCE CMAKE CC PKG_CONFIG
set -euo pipefail
build=$1 work=$2 photo=$3 to_ppm=$4 host_source=$5 cmake=$6 cc=$7 pkg_config=$8
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cmake" --install "$build" --prefix "$work/staged" > "$work/install.log"
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

# The program reaches the library through a relative RUNPATH.
readelf -d "$prefix/bin/osprel" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./lib\]' || fail "osprel has no \$ORIGIN/../lib RUNPATH"
readelf -d "$prefix/lib/libOsprelKTR.so.4" | grep -q 'SONAME.*\[libOsprelKTR\.so\.4\]' || fail "no SONAME libOsprelKTR.so.4"

"$to_ppm" "$photo" "$work/photo.ppm" || fail "cannot convert $photo"

"$cmake" -S "$host_source" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
  > "$work/cmake-host.log" 2>&1 || { cat "$work/cmake-host.log"; fail "find_package host does not configure"; }
"$cmake" --build "$work/cmake-host" > "$work/cmake-host-build.log" 2>&1 \
  || { cat "$work/cmake-host-build.log"; fail "find_package host does not build"; }

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$("$pkg_config" --variable=libdir osprel-ktr)
models=$("$pkg_config" --variable=modelsdir osprel-ktr)
# shellcheck disable=SC2046
"$cc" -o "$work/pc-host" "$host_source/host.c" $("$pkg_config" --cflags --libs osprel-ktr) -Wl,-rpath,"$libdir" \
  || fail "pkg-config host does not build"

"$work/cmake-host/host" "$models" "$work/photo.ppm" > "$work/cmake-host.out" || fail "find_package host: $(cat "$work/cmake-host.out")"
"$work/pc-host" "$models" "$work/photo.ppm" > "$work/pc-host.out" || fail "pkg-config host: $(cat "$work/pc-host.out")"
cmp -s "$work/cmake-host.out" "$work/pc-host.out" || fail "the hosts differ: $(cat "$work/cmake-host.out" "$work/pc-host.out")"
grep -q '^"eyes": ' "$work/cmake-host.out" || fail "no eyes: $(cat "$work/cmake-host.out")"

"$prefix/bin/osprel" --no-fine --json "$photo" > "$work/osprel.json" 2> "$work/osprel.err" \
  || fail "osprel: $(cat "$work/osprel.err")"
while IFS= read -r line; do
  case $line in
    \"head\"*|\"eyes\"*) grep -qF "$line" "$work/osprel.json" || fail "osprel's JSON lacks $line: $(cat "$work/osprel.json")" ;;
  esac
done < "$work/cmake-host.out"

if [ -f "$build/models/KTR.data" ]; then
  cmp -s "$build/models/KTR.data" "$models/KTR.data" || fail "KTR.data is not installed with the pack"
  "$prefix/bin/osprel" --json "$photo" > "$work/fine.json" 2> "$work/fine.err" || fail "osprel: $(cat "$work/fine.err")"
  grep -qF '"label": "OUTER MOUTH"' "$work/fine.json" || fail "osprel fitted no landmarks: $(cat "$work/fine.json")"
fi

# Without --models the installed osprel reads the installed pack: spoilt,
# it says so and names that folder.
head -c 100 "$models/HS.data" > "$work/cut" && mv "$work/cut" "$models/HS.data"
if "$prefix/bin/osprel" --no-fine "$photo" > /dev/null 2> "$work/spoilt.err"; then fail "osprel ignored the installed pack"; fi
grep -qF "cannot load the model pack in $prefix/share/osprel/models" "$work/spoilt.err" \
  || fail "osprel did not read the installed pack: $(cat "$work/spoilt.err")"
echo "installed tree: both hosts and osprel agree: $(tr '\n' ' ' < "$work/cmake-host.out")"
