#!/usr/bin/env bash
# Times the headless start-up: `cadenzo --headless --max-seconds 0` (start, load the level, stop at
# its first frame) run N times after one warm-up run, and prints the median, the fastest and the
# slowest wall time. With hyperfine installed it is used instead (its own statistics).
#   bench/startup.sh [BINARY] [RUNS]      default build/cadenzo, 50 runs
set -euo pipefail

binary=${1:-build/cadenzo}
runs=${2:-50}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
args=(--headless --max-seconds 0 --quiet --data-dir "$data")

# Warm-up: the record and the log are created once. A run that fails is not a start-up to time.
if ! "$binary" "${args[@]}" > /dev/null; then
  echo "startup.sh: $binary ${args[*]} failed" >&2
  exit 1
fi

if command -v hyperfine > /dev/null; then
  exec hyperfine -N --warmup 3 --runs "$runs" "$binary ${args[*]}"
fi

times=()
for ((i = 0; i < runs; ++i)); do
  start=$EPOCHREALTIME
  "$binary" "${args[@]}" > /dev/null
  end=$EPOCHREALTIME
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
done
printf '%s\n' "${times[@]}" | sort -n | awk -v bin="$binary" '
  { t[NR] = $1 }
  END {
    m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%s --headless --max-seconds 0: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n", bin, m, t[1], t[NR], NR
  }'
