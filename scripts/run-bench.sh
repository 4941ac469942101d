#!/bin/sh
# Runs every benchmark binary of a build: scripts/run-bench.sh BUILD_DIR
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
dir="$1/bench"
found=0
for bin in "$dir"/bench_*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  found=1
  echo "== $(basename "$bin")"
  "$bin" --benchmark_min_time=0.2 --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
done
if [ "$found" -eq 0 ]; then
  echo "no benchmark binaries in $dir" >&2
  exit 1
fi
