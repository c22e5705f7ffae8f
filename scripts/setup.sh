#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/*.txt.
#   scripts/setup.sh run    only packages/run.txt: building and running the
#                           library, the osprel program and the model pack
#   scripts/setup.sh [test] every list: also the tests, the benchmarks, the
#                           trainers and the installer's cross-build and Wine
# Idempotent: when every package wanted is already installed it does nothing
# and touches no package index.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

case "${1:-test}" in
  run) lists=("$here/packages/run.txt") ;;
  test) lists=("$here"/packages/*.txt) ;;
  *) echo "setup: unknown choice $1 (run or test)" >&2; exit 2 ;;
esac

wanted=$(grep -h -v -E '^\s*(#|$)' "${lists[@]}" | sort -u)
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$pkg")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
