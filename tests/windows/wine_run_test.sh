#!/usr/bin/env bash
# Runs a Windows test program under Wine in the prefix that wine_prefix.sh
# made. Status 77: skipped (program not built, no Wine prefix).
#   wine_run_test.sh PREFIX pool WORKER_POOL_RUN.exe
#       the program's own checks decide
#   wine_run_test.sh PREFIX host HOST_RUN.exe DLL LINUX_HOST_RUN LINUX_LIBRARY DATA_DIR FINE PICTURE [TOLERANCE]
#       host_run over the DLL under Wine and over the Linux library natively
#       must print the same lines (results to the bit); a few of the lines
#       are also checked against what they must say. With TOLERANCE, lines
#       may differ in their numbers by up to that much (the bit patterns in
#       parentheses are then not compared): a trained landmark fit differs
#       between the two platforms in the last bits.
set -uo pipefail

skip() {
  echo "SKIP: $*"
  exit 77
}

export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
shift
mode=$1 exe=$2
[ -f "$exe" ] || skip "$exe was not built (no mingw-w64 cross compiler: run scripts/setup.sh)"
[ -d "$WINEPREFIX" ] || skip "no Wine prefix (Wine missing, or wine_prefix.sh could not make one)"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/osprel-wine.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

if [ "$mode" = pool ]; then
  wine "$exe"
  exit $?
fi

dll=$3 linux_run=$4 linux_library=$5 data_dir=$6 fine=$7 picture=$8 tolerance=${9:-}
[ -f "$dll" ] || skip "$dll was not built"
[ -d "$data_dir" ] || skip "no model folder $data_dir"
windows_path() { winepath -w "$1" 2>/dev/null; }

# Data that must not load: the files cut short, and folders in their place.
mkdir -p "$tmp/truncated" "$tmp/folders/HS.data" "$tmp/folders/KTR.data"
for file in HS.data KTR.data; do
  [ -f "$data_dir/$file" ] && head -c 1000 "$data_dir/$file" >"$tmp/truncated/$file"
done

# The data folder is named with a trailing separator: the library adds its
# own, and the doubled separator still finds the file.
"$linux_run" "$linux_library" "$data_dir/" "$fine" "$picture" "$tmp/truncated" "$tmp/folders" \
  >"$tmp/linux.txt" 2>"$tmp/linux.err"
linux_status=$?
wine "$exe" "$(windows_path "$dll")" "$(windows_path "$data_dir")\\" "$fine" "$(windows_path "$picture")" \
  "$(windows_path "$tmp/truncated")" "$(windows_path "$tmp/folders")" 2>"$tmp/windows.err" |
  tr -d '\r' >"$tmp/windows.txt"
windows_status=${PIPESTATUS[0]}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ "$linux_status" -eq 0 ] || fail "host_run over the Linux library exited $linux_status: $(cat "$tmp/linux.err")"
[ "$windows_status" -eq 0 ] || fail "host_run.exe under Wine exited $windows_status: $(cat "$tmp/windows.err")"
# Lines that differ only in numbers within the tolerance; prints the others.
differences_beyond() {
  awk -v tolerance="$1" '
    function numeric(s) { return s ~ /^-?[0-9.]+(e[-+]?[0-9]+)?$/ }
    NR == FNR { linux[FNR] = $0; next }
    {
      a = linux[FNR]; b = $0
      if (a == b) next
      gsub(/\([0-9a-f ]+\)/, "", a); gsub(/\([0-9a-f ]+\)/, "", b)
      n = split(a, x, /[ \[\],]+/); m = split(b, y, /[ \[\],]+/)
      same = n == m
      for (k = 1; same && k <= n; ++k)
        same = x[k] == y[k] || (numeric(x[k]) && numeric(y[k]) && (x[k] - y[k] <= tolerance && y[k] - x[k] <= tolerance))
      if (!same) print "line " FNR ": linux \"" linux[FNR] "\", windows \"" $0 "\""
    }
    END { if (NR - FNR != FNR) print "the outputs have different lengths" }' "$tmp/linux.txt" "$tmp/windows.txt"
}
if [ -n "$tolerance" ]; then
  beyond=$(differences_beyond "$tolerance")
  [ -z "$beyond" ] || fail "the DLL's answers differ from the Linux library's by more than $tolerance: $beyond"
elif ! diff -u --label linux "$tmp/linux.txt" --label windows "$tmp/windows.txt"; then
  fail "the DLL's answers differ from the Linux library's"
fi
while IFS= read -r line; do
  grep -qxF -- "$line" "$tmp/windows.txt" || fail "missing under Wine: $line"
done <<'LINES'
bad data folder 1: PV_Initialize = 0 [Failed to locate a head]
bad data folder 2: PV_Initialize = 0 [Failed to locate a head]
PV_Initialize(data) = 1 [Failed to locate a head]
PV_ProcessImage(20000 x 20000) = -1 [Failed to set image, rows*cols above 268435456 pixels]
PV_ProcessImageEx(one byte short) = -1 [Failed to set image, *p_data probably not large enough]
PV_ProcessImage(one row more than readable) = -1 [Failed to set image, *p_data probably not large enough]
PV_ProcessImage(pixels at 16) = -1 [Failed to set image, *p_data probably not large enough]
PV_ProcessImage(photo, BGR, top row first) = 1 [Failed to set image, *p_data probably not large enough]
PV_GetEyes(read-only, &p) = 0 [PV_GetEyes() Caused Exception when copying pointers]
  first pointer stored before the fault: yes
  the same addresses twice: yes
unloaded: yes
LINES
echo "--- host_run.exe under Wine:"
cat "$tmp/windows.txt"
[ "$failures" -eq 0 ] && echo "the same answers on both"
[ "$failures" -eq 0 ]
