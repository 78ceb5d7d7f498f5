#!/usr/bin/env bash
# Times the headless start-up: `cadenzo --headless --frames 1` (start, load the record and the
# start-up screen, run its first frame) run N times after one warm-up run, and prints the median, the
# fastest and the slowest wall time. STARTUP_ARGS replaces the mode's options: for instance
# STARTUP_ARGS="--headless --max-seconds 0" times the way on to a level's first frame (the start-up
# screen's checks, the home screen, the level's load, the start hand). Each timed run gets a fresh copy
# of the data folder the warm-up made (a run may spend energy: the tenth start would find none). Given a second binary (another build, say the one before a change), the two
# take turns run by run, so both see the same machine, and the ratio of the medians is printed.
# With hyperfine installed it is used instead (its own statistics and comparison).
#   bench/startup.sh [BINARY] [RUNS] [OTHER_BINARY]    default build/cadenzo, 50 runs
set -euo pipefail

binary=${1:-build/cadenzo}
runs=${2:-50}
other=${3:-}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
read -r -a mode <<< "${STARTUP_ARGS:---headless --frames 1}"
base="$data/base"
run="$data/run"
args=("${mode[@]}" --quiet --data-dir "$run")
fresh() { rm -rf "$run" && cp -a "$base" "$run"; }
binaries=("$binary")
[[ -n "$other" ]] && binaries+=("$other")

# Warm-up: the record and the log are created once. A run that fails is not a start-up to time.
mkdir -p "$base"
for b in "${binaries[@]}"; do
  if ! "$b" "${mode[@]}" --quiet --data-dir "$base" > /dev/null; then
    echo "startup.sh: $b ${mode[*]} --data-dir $base failed" >&2
    exit 1
  fi
done

if command -v hyperfine > /dev/null; then
  commands=()
  for b in "${binaries[@]}"; do commands+=("$b ${args[*]}"); done
  printf '#!/bin/sh\nrm -rf "%s" && cp -a "%s" "%s"\n' "$run" "$base" "$run" > "$data/fresh.sh"
  chmod +x "$data/fresh.sh"
  hyperfine -N --warmup 3 --runs "$runs" --prepare "$data/fresh.sh" "${commands[@]}"
  exit
fi

declare -A times
for ((i = 0; i < runs; ++i)); do
  for k in "${!binaries[@]}"; do
    fresh
    start=$EPOCHREALTIME
    "${binaries[$k]}" "${args[@]}" > /dev/null
    end=$EPOCHREALTIME
    times[$k]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }') "
  done
done
medians=()
for k in "${!binaries[@]}"; do
  line=$(printf '%s\n' ${times[$k]} | sort -n | awk -v bin="${binaries[$k]}" -v mode="${mode[*]}" '
    { t[NR] = $1 }
    END {
      m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%.3f %s %s: median %.2f ms, min %.2f ms, max %.2f ms (%d runs)\n", m, bin, mode, m, t[1], t[NR], NR
    }')
  medians+=("${line%% *}")
  echo "${line#* }"
done
if [[ -n "$other" ]]; then
  awk -v a="${medians[0]}" -v b="${medians[1]}" -v x="$binary" -v y="$other" \
    'BEGIN { printf "median %s / median %s: %.2f\n", x, y, a / b }'
fi
