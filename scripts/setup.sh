#!/usr/bin/env bash
# Installs the Debian packages that the build, the tools and the tests need.
# Idempotent: when every package listed in scripts/packages/*.txt is already
# installed it does nothing and touches no package index.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=$(grep -h -v -E '^\s*(#|$)' "$here"/packages/*.txt | sort -u)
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
