#!/usr/bin/env bash
# Retrains the model pack's head cascade from the research data with one
# command: builds the trainer, trains with the recorded options and seed,
# writes models/head_cascade/head24.cascade, measures it beside OpenCV's framed
# cascade through the library's exports (eval_heads, validation part) and
# records the seed, options, data version, time and figures in
# models/head_cascade/PROVENANCE.txt. The same seed writes the same bytes.
# Training takes about an hour on two cores; run it niced.
#
#   scripts/train_head_cascade.sh [--seed N] [--data DIR] [--build DIR] [--threads N]
#
# Defaults: seed 1, data ../shared/data (beside the repository), build folder
# build-train. The data is read, never copied into the repository.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=1
. "$root/scripts/training_common.sh"
parse_training_options 2,13 "$@"
[ -d "$data/faces5" ] || { echo "train_head_cascade.sh: no research data in $data" >&2; exit 1; }
data=$(cd "$data" && pwd)
facefree=/usr/share/backgrounds/mate
[ -d "$facefree" ] || { echo "train_head_cascade.sh: no $facefree (package mate-backgrounds; scripts/setup.sh)" >&2; exit 1; }
# The options of the shipped cascade: a 24-pixel window, stages passing
# 99.8 % of their positives and at most half their negatives.
options=(--window 24 --hit-rate 0.998 --false-alarm 0.5 --stages 21 --facefree "$facefree")

echo "train_head_cascade.sh: hashing the data in $data" >&2
version=$(data_version "$data")

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSPREL_BUILD_TESTS=OFF -DOSPREL_BUILD_BENCH=OFF \
  -DOSPREL_BUILD_INSTALLER=OFF > "$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j2 --target train_head_cascade eval_heads OsprelKTR osprel_models

work=$build/head-cascade
rm -rf "$work"
mkdir -p "$work/ours" "$work/opencv-framed"
start=$(date +%s)
"$build/tools/cascade_trainer/train_head_cascade" --data "$data" --out "$work/head24.cascade" --seed "$seed" \
  --threads "$threads" "${options[@]}" | tee "$work/training.log"
minutes=$(( ($(date +%s) - start + 30) / 60 ))

cp "$work/head24.cascade" "$root/models/head_cascade/head24.cascade"
cp "$work/head24.cascade" "$work/ours/HS.data"
cp "$build/models/opencv-framed/HS.data" "$work/opencv-framed/HS.data"
library=$(find "$build/engine" -name 'libOsprelKTR.so' | head -1)
"$build/tools/trainer/eval_heads" --data "$data" --library "$library" \
  --models "$work/ours" --models "$work/opencv-framed" | tee "$work/validation.log"

{
  echo "Head cascade trained by scripts/train_head_cascade.sh"
  echo "seed: $seed"
  echo "options: ${options[*]}"
  echo "data: $version"
  echo "source: $(git -C "$root" rev-parse HEAD)$(git -C "$root" diff --quiet HEAD -- tools || echo ' (tools changed)')"
  echo "training time: about $minutes minutes on $(nproc) cores ($threads threads)"
  echo "head24.cascade: $(wc -c < "$work/head24.cascade") bytes, sha256 $(sha256sum < "$work/head24.cascade" | cut -d' ' -f1)"
  echo
  echo "Stages:"
  cat "$work/training.log"
  echo
  echo "Validation (eval_heads, held-back part, through the exports):"
  cat "$work/validation.log"
} > "$root/models/head_cascade/PROVENANCE.txt"
echo "train_head_cascade.sh: models/head_cascade/head24.cascade and PROVENANCE.txt written" >&2
