#!/usr/bin/env bash
# Holds the sources to the include rules of src/DEPENDENCIES.md: prints one line per include
# or folder that breaks them and exits 1 when there is any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A allowed
while read -r folder uses; do
  allowed[${folder%:}]="$uses"
done < <(awk '/^```rules/ {on = 1; next} /^```/ {on = 0} on && NF' src/DEPENDENCIES.md)

broken=0
complain() {
  echo "$1"
  broken=1
}

# The quoted includes of a file, one per line.
includes() {
  sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$1"
}

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | sort
}

for dir in src/*/; do
  sub=$(basename "$dir")
  if [[ ! -v allowed[$sub] ]]; then
    complain "src/$sub: a folder with no row in src/DEPENDENCIES.md"
    continue
  fi
  for file in $(sources "$dir"); do
    for inc in $(includes "$file"); do
      top=${inc%%/*}
      if [[ "$inc" != */* || "$inc" == ../* ]]; then
        complain "$file: \"$inc\": includes name their folder under src/ or pdfcodecs/"
      elif [[ "$top" != "$sub" && "$top" != pdfcodecs && " ${allowed[$sub]} " != *" $top "* ]]; then
        complain "$file: \"$inc\": $sub may not include $top"
      fi
    done
  done
done

for file in $(sources include/pdfcodecs); do
  for inc in $(includes "$file"); do
    [[ "$inc" == pdfcodecs/* ]] || complain "$file: \"$inc\": public headers include only pdfcodecs/"
  done
done

for file in $(sources tests bench fuzz); do
  for inc in $(includes "$file"); do
    [[ "$inc" != *tools/* ]] || complain "$file: \"$inc\": tests, benchmarks and fuzzers include no tool code"
  done
done

exit $broken
