#!/usr/bin/env bash
# The Wine prefix the Windows tests share (64-bit, headless), made fresh
# before them and removed after them (CTest fixture windows_wine).
#   wine_prefix.sh setup PREFIX     status 77: no Wine, or no prefix could be made
#   wine_prefix.sh cleanup PREFIX
set -uo pipefail
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
if [ "$action" = cleanup ]; then
  [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; }
  rm -rf "$WINEPREFIX"
  exit 0
fi
for command in wine wineboot wineserver winepath; do
  command -v "$command" >/dev/null || { echo "SKIP: $command is not installed (run scripts/setup.sh)"; exit 77; }
done
rm -rf "$WINEPREFIX"
mkdir -p "$(dirname "$WINEPREFIX")"
log=$WINEPREFIX.log
if ! wineboot -i >"$log" 2>&1; then
  echo "SKIP: wineboot could not create a prefix: $(tail -3 "$log")"
  rm -rf "$WINEPREFIX"
  exit 77
fi
wineserver -w
echo "fresh prefix $WINEPREFIX"
