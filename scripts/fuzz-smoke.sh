#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short while from its seed corpus.
# Usage: scripts/fuzz-smoke.sh FUZZ_BUILD_DIR SECONDS
# Each target gets min(SECONDS, 360 / number of targets) seconds (at least 2), so the
# whole run stays near six minutes however many targets there are. The seed corpus is
# copied first: what the fuzzer adds never lands in the repository. Fails when any
# target fails, naming its crash file.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 FUZZ_BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
total_budget=360
min_seconds=2

targets=()
for src in "$root"/fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  bin=$(find "$build" -type f -name "$name" -perm -u+x 2>/dev/null | head -n 1)
  if [ -n "$bin" ]; then
    targets+=("$bin")
  else
    echo "fuzz-smoke: $name was not built in $build" >&2
    exit 1
  fi
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-smoke: no fuzz targets in $root/fuzz" >&2
  exit 1
fi

per_target=$((total_budget / ${#targets[@]}))
[ "$per_target" -gt "$seconds" ] && per_target=$seconds
[ "$per_target" -lt "$min_seconds" ] && per_target=$min_seconds

# Every sanitizer report fails its target, whatever the build or the caller left
# recoverable (the last setting of an option wins).
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}halt_on_error=1"

work=$(mktemp -d "${TMPDIR:-/tmp}/pdfc-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

echo "fuzz-smoke: ${#targets[@]} targets, ${per_target}s each"
failed=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  fi
  seeds=$(find "$corpus" -type f | wc -l)
  log="$work/$name.log"
  status=0
  "$bin" -max_total_time="$per_target" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    echo "ok    $name: ${runs:-?} runs in ${per_target}s, corpus $seeds -> $found"
  else
    failed=1
    crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "---- $name (last lines of its log) ----" >&2
    tail -n 40 "$log" >&2
    echo "FAIL  $name: exit $status, crash file ${crash:-none written}"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz-smoke: failed; crash files are in $artifacts" >&2
  exit 1
fi
echo "fuzz-smoke: all ${#targets[@]} targets passed"
