#!/usr/bin/env bash
# Rebuilds the model pack (HS.data and KTR.data) from the research data and
# Debian's OpenCV cascades with one command:
#   1. builds the tools and the cascade records (HS.data, head.cascade,
#      verify.cascade) in the build folder,
#   2. build_fit_models: converter, pose set and head check,
#   3. train_landmarks: regressor cascade and fit-error model (the long step),
#   4. assemble_ktr: KTR.data from the head cascade, the verify cascade and
#      the trained records,
#   5. checks that the library loads the pack and fits the sample photo,
#   6. with --update-models, measures it on the held-back faces and replaces
#      the committed models/fine_detail/KTR.data and its PROVENANCE.txt.
# Every random choice follows --seed, so a rerun writes the same bytes.
#
# Usage: scripts/build_model_pack.sh [--build DIR] [--data DIR] [--out DIR]
#            [--head FILE] [--seed N] [--update-models] [-- TRAIN_LANDMARKS_OPTIONS...]
#   --build DIR  build folder (default: build, configured when missing)
#   --data DIR   research data (default: ../shared/data beside the repository)
#   --out DIR    where HS.data, KTR.data, the records and the logs go
#                (default: BUILD/trained-models)
#   --head FILE  the head cascade record (default: BUILD/models/HS.data); the
#                landmark fitter is trained on this cascade's boxes, so a new
#                head cascade needs a rebuild of the pack
#   --seed N     seed of every random choice (default 1)
#   --update-models  also write KTR.data and its provenance with the
#                validation figures into models/fine_detail/ (only for the
#                committed head cascade, models/head_cascade/head24.cascade)
#   after --     options for train_landmarks (for example --limit 100
#                --stages 3 for a quick run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
data=$(cd "$root/.." && pwd)/shared/data
out=
head=
seed=1
update_models=
train_options=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --head) head=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --update-models) update_models=1; shift ;;
    --) shift; train_options=("$@"); break ;;
    -h|--help) sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build_model_pack: unknown option $1" >&2; exit 2 ;;
  esac
done
out=${out:-$build/trained-models}
head=${head:-$build/models/HS.data}
[ -d "$data/landmarks68" ] || { echo "build_model_pack: no landmarks68/ in $data" >&2; exit 1; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j2 --target osprel_models build_fit_models train_landmarks assemble_ktr osprel OsprelKTR \
  eval_landmarks
if [ -n "$update_models" ] && ! cmp -s "$head" "$root/models/head_cascade/head24.cascade"; then
  echo "build_model_pack: --update-models needs the committed head cascade (the KTR.data the build ships opens with it)" >&2
  exit 2
fi
verify=$build/models/verify.cascade
tools=$build/tools/model_pack
records=$out/records
mkdir -p "$records"

start=$(date +%s)
echo "build_model_pack: fit models (log: $out/build_fit_models.log)"
"$tools/build_fit_models" --data "$data" --out "$records" --verify "$verify" --seed "$seed" \
  > "$out/build_fit_models.log"
echo "build_model_pack: landmark training (log: $out/train_landmarks.log)"
"$tools/train_landmarks" --data "$data" --head "$head" --out "$records" --seed "$seed" "${train_options[@]}" \
  > "$out/train_landmarks.log"
"$tools/assemble_ktr" --head "$head" --verify "$verify" --records "$records" --out "$out/KTR.data"
cp "$head" "$out/HS.data"
seconds=$(( $(date +%s) - start ))

"$build/tools/osprel/osprel" --check-models "$out"
"$build/tools/osprel/osprel" --models "$out" "$root/tests/data/photos/astronaut_640x480.jpg" > "$out/sample.txt" \
  || { cat "$out/sample.txt"; echo "build_model_pack: no fine-detail result on the sample photo" >&2; exit 1; }

{
  echo "seed: $seed"
  echo "train_landmarks options: ${train_options[*]:-(defaults)}"
  echo "source: $(git -C "$root" rev-parse HEAD)$(git -C "$root" diff --quiet HEAD -- tools || echo ' (tools changed)')"
  echo "data: $data, README.md sha256 $(sha256sum < "$data/README.md" | cut -d' ' -f1)," \
       "landmarks68 annotations sha256 $(cd "$data/landmarks68/points" && sha256sum ./*.pts | sha256sum | cut -d' ' -f1)"
  echo "training time: $seconds s"
  (cd "$out" && sha256sum HS.data KTR.data && wc -c HS.data KTR.data | head -2)
} > "$out/PROVENANCE.txt"
cat "$out/PROVENANCE.txt"

if [ -n "$update_models" ]; then
  library=$(find "$build/engine" -name 'libOsprelKTR.so' | head -1)
  "$build/tools/model_pack/eval_landmarks" --data "$data" --library "$library" --models "$out" > "$out/validation.txt"
  shipped=$root/models/fine_detail
  cp "$out/KTR.data" "$shipped/KTR.data"
  {
    echo "KTR.data, built by scripts/build_model_pack.sh --update-models"
    cat "$out/PROVENANCE.txt"
    printf '\nbuild_fit_models (converter, pose set, head check):\n'
    cat "$out/build_fit_models.log"
    printf '\ntrain_landmarks (regressor cascade, fit-error model):\n'
    cat "$out/train_landmarks.log"
    printf '\neval_landmarks (through the exports, held-back validation faces):\n'
    cat "$out/validation.txt"
  } > "$shipped/PROVENANCE.txt"
  echo "build_model_pack: models/fine_detail/KTR.data and PROVENANCE.txt replaced"
fi
