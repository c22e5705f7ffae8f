#!/usr/bin/env bash
# Rebuilds the face finder's four networks from the research data, end to end:
# builds the trainer, trains "umec", "face17c", "face18c" and "eye" with a fixed
# seed, writes their generated sources into detect/networks/, rebuilds the
# library with them and measures the validation figures through its exports.
# The seed, the data version, the time taken and the figures are written to
# detect/networks/training-record.txt.
#
#   scripts/train_networks.sh [--seed N] [--data DIR] [--build DIR] [--threads N]
#
# Defaults: seed 2 (of seeds 1 and 2, the one whose networks did better on the
# calibration part), data ../shared/data (beside the repository), build folder
# build-train. Needs the packages of scripts/setup.sh; the data is read, never
# copied into the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=2
. "$root/scripts/training_common.sh"
parse_training_options 2,14 "$@"
[ -f "$data/README.md" ] && [ -d "$data/faces5" ] || { echo "train_networks.sh: no research data in $data" >&2; exit 1; }
data=$(cd "$data" && pwd)

echo "train_networks.sh: hashing the data in $data" >&2
data_version=$(data_version "$data")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSPREL_BUILD_TESTS=OFF -DOSPREL_BUILD_BENCH=OFF \
  -DOSPREL_BUILD_INSTALLER=OFF > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2 --target train_networks eval_networks osprel_models

weights=$build/trained-weights
mkdir -p "$weights"
start=$(date +%s)
"$build/tools/trainer/train_networks" --data "$data" --seed "$seed" --threads "$threads" \
  --data-version "$data_version" --out "$root/detect/networks" --weights "$weights" | tee "$build/training.log"
minutes=$(( ($(date +%s) - start + 30) / 60 ))

# The library and the evaluation tool now compile the new sources in.
cmake --build "$build" -j2 --target OsprelKTR eval_networks
library=$(find "$build/engine" -name 'libOsprelKTR.so' | head -1)
"$build/tools/trainer/eval_networks" --data "$data" --models "$build/models" --library "$library" \
  | tee "$build/validation.log"

{
  echo "Networks trained by scripts/train_networks.sh"
  echo "seed: $seed"
  echo "data: $data_version"
  echo "training time: about $minutes minutes on $(nproc) cores ($threads threads)"
  echo "weights: $(cd "$weights" && sha256sum ./*.weights | sha256sum | cut -c1-16) (sha256 of the four weight files' digests)"
  grep '^calibration: .*(the smallest step' "$build/training.log" || true
  echo
  cat "$build/validation.log"
} > "$root/detect/networks/training-record.txt"
echo "train_networks.sh: sources and detect/networks/training-record.txt written" >&2
