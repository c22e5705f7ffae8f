#!/usr/bin/env bash
# The Windows DLLs' export tables and imports, read with objdump -p.
#   dll_exports_test.sh X64_DLL X86_DLL     (an empty path: not built)
# x86: exactly the decorated standard-call names; x64: the same functions
# under plain names; both: the module name OsprelKTR.dll and no import of a
# mingw runtime DLL (libstdc++, libgcc, libwinpthread) or of zlib.
# Status 77: skipped (no DLL, no objdump).
set -uo pipefail
x64=$1 x86=$2
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v i686-w64-mingw32-objdump || command -v objdump) ||
  { echo "SKIP: no objdump"; exit 77; }
if [ ! -f "$x64" ] && [ ! -f "$x86" ]; then
  echo "SKIP: no DLL was built (no mingw-w64 cross compiler: run scripts/setup.sh)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The names of the export table's name pointer table, one a line, sorted.
exported_names() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | LC_ALL=C sort
}

check_dll() {
  local dll=$1 expected=$2
  [ -f "$dll" ] || { echo "not built: $dll"; return; }
  local dump
  dump=$("$objdump" -p "$dll") || { fail "objdump cannot read $dll"; return; }
  diff -u --label expected <(echo "$expected" | LC_ALL=C sort) --label "$dll" <(exported_names "$dll") ||
    fail "$dll: the exported names"
  grep -Eq '^Name[[:space:]].*[[:space:]]OsprelKTR\.dll$' <<<"$dump" || fail "$dll: module name OsprelKTR.dll"
  local imports
  imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$dump")
  echo "$dll imports: $(echo $imports)"
  [ -n "$imports" ] || fail "$dll: no import table read"
  if grep -Eiq 'libstdc|libgcc|winpthread|zlib|^libz' <<<"$imports"; then
    fail "$dll: imports a runtime or zlib DLL"
  fi
}

functions="AnnotationLabel@4 AnnotationNumOfPoints@4 AnnotationPoint@12 GetEyes@8 GetFaceData@8 GetLastError@0
GetVersion@0 Initialize@8 NumOfAnnotations@0 ProcessImage@20 ProcessImageEx@24 SetDetectionParams@24"
check_dll "$x86" "$(for f in $functions; do echo "_PV_$f"; done)"
check_dll "$x64" "$(for f in $functions; do echo "PV_${f%@*}"; done)"

[ "$failures" -eq 0 ] && echo "export tables and imports as expected"
[ "$failures" -eq 0 ]
