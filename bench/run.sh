#!/usr/bin/env bash
# Compares a scripted game (100 letters read from a file) with the baseline
# program that only writes the same lines: mean wall time over many runs and
# peak memory. The game should stay within 1.1 times the baseline on both.
# Usage: bench/run.sh [configured build folder] [runs]
# (needs GNU time, package "time")
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-300}
# The baseline is not part of the default build.
cmake --build "$build" --target rps rps_baseline >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for _ in $(seq 100); do echo r; done >input
echo q >>input

# Prints the mean wall time in microseconds and the largest peak resident
# set in KiB over all runs of the command.
measure() {
  local start end peak=0 kib
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do
    kib=$(/usr/bin/time -f %M "$@" <input 2>&1 >/dev/null | tail -n 1)
    [ "$kib" -gt "$peak" ] && peak=$kib
  done
  end=$(date +%s%N)
  echo "$(( (end - start) / runs / 1000 )) $peak"
}

read -r gameTime gameMemory < <(measure "$build/rps")
read -r baseTime baseMemory < <(measure "$build/bench/rps_baseline")
echo "game:     ${gameTime} us, ${gameMemory} KiB"
echo "baseline: ${baseTime} us, ${baseMemory} KiB"
awk -v t="$gameTime" -v bt="$baseTime" -v m="$gameMemory" -v bm="$baseMemory" \
  'BEGIN { printf "ratios:   time %.2f, memory %.2f\n", t / bt, m / bm }'
