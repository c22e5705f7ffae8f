#!/usr/bin/env bash
# KvInstallKQ5.exe (64-bit) in silent mode under Wine, headless, in a fresh
# temporary prefix, with a stand-in driver tool that records how it was run.
# Usage: wine_silent_test.sh KvInstallKQ5.exe TOOLS_DIR   (status 77: skipped)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_common.sh"
unset DISPLAY
kv_begin "$1" "$2"

# The installer is started from another folder holding a decoy tool of the
# same name: it must never be the one that runs.
elsewhere=$kv_tmp/elsewhere
mkdir -p "$elsewhere"
cp "$2/fake_dpinst.exe" "$elsewhere/dpinst_x64.exe"
cd "$elsewhere" || exit 1

# run_installer TOOL_EXIT ARGS...: runs the installer with a fresh log; its
# exit status is in $status.
run_installer() {
  rm -f "$log_unix"
  FAKE_DPINST_EXIT=$1 wine "$app_win\\KvInstallKQ5.exe" "${@:2}"
  status=$?
}

# Silent install: the exit status follows the top bit of the tool's.
while read -r tool_exit expected args; do
  # shellcheck disable=SC2086
  run_installer "$tool_exit" $args
  kv_check "'$args' with the tool exiting $tool_exit exits $expected" kv_equals "$status" "$expected"
  kv_check_one_run "'$args' ($tool_exit)" "/sw /se"
done <<'CASES'
0 0 /i
0x80000001 1 -I
0x40000001 0 /i
0x80000001 1 -i -u
CASES

# No tool in Files: the decoy in the current directory is not used instead.
mv "$app_unix/Files/dpinst_x64.exe" "$kv_tmp/dpinst_x64.exe.away"
run_installer 0 /i
kv_check "missing tool: silent install exits 1" kv_equals "$status" 1
kv_check "missing tool: nothing else ran" kv_equals "$(kv_log_runs)" 0
mv "$kv_tmp/dpinst_x64.exe.away" "$app_unix/Files/dpinst_x64.exe"

# Silent uninstall: exit 0 whatever the tool says; the DLL and the key go
# with and without "/d".
while read -r tool_exit args; do
  kv_plant_dll_and_key
  # shellcheck disable=SC2086
  run_installer "$tool_exit" $args
  kv_check "'$args' exits 0" kv_equals "$status" 0
  case "$args" in
    *[dD]*) kv_check_one_run "'$args'" "/sw /u korvankq5.inf /d" ;;
    *) kv_check_one_run "'$args'" "/sw /u korvankq5.inf" ;;
  esac
  kv_check_dll_and_key_gone "'$args'"
done <<'CASES'
0 /U
0x80000001 -u -D
CASES

# Parsing stops at "/x": no silent install (the wizard is tried instead and,
# with no display, cannot open).
run_installer 0x80000001 /x /i
kv_check "'/x /i' exits 0" kv_equals "$status" 0
kv_check "'/x /i' does not install" kv_equals "$(kv_log_runs)" 0

kv_end
