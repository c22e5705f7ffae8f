#!/usr/bin/env bash
# Pictures per second of `osprel --jobs N` over a folder of pictures (copies
# of the bundled photos, 200 by default), for each N given (default 1 and 2),
# with the speed-up over the first N. Wall-clock figures: run it on an
# otherwise idle machine, or say what else was running.
#   bench/osprel/bench_jobs.sh [--build DIR] [--pictures COUNT] [--runs R] [N...]
# Each N runs R times (default 3); the best run counts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
count=200
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --pictures) count=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
  esac
done
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2)
osprel=$build/tools/osprel/osprel
[ -x "$osprel" ] || { echo "bench_jobs: no $osprel (build the osprel target)" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
photos=("$root"/tests/data/photos/*.jpg "$root"/tests/data/photos/*.png)
for ((i = 0; i < count; i++)); do
  photo=${photos[i % ${#photos[@]}]}
  cp "$photo" "$folder/$(printf '%04d' "$i")-$(basename "$photo")"
done

echo "$count pictures ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)), best of $runs runs"
printf '%-6s %14s %16s %9s\n' jobs "pictures/s" "command wall s" speed-up
first=
for n in "${jobs[@]}"; do
  best=0
  best_wall=
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s.%N)
    summary=$("$osprel" --jobs "$n" "$folder" 2>&1 >/dev/null | grep '^osprel: .* pictures/s' || true)
    wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    rate=$(sed -n 's/.* \([0-9.]*\) pictures\/s.*/\1/p' <<< "$summary")
    [ -n "$rate" ] || { echo "bench_jobs: no summary from osprel --jobs $n" >&2; exit 1; }
    if awk -v r="$rate" -v b="$best" 'BEGIN { exit !(r > b) }'; then best=$rate; best_wall=$wall; fi
  done
  first=${first:-$best}
  printf '%-6s %14s %16.2f %8.2fx\n' "$n" "$best" "$best_wall" "$(awk -v b="$best" -v f="$first" 'BEGIN { print b / f }')"
done
