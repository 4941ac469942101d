#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds a small program against it, once
# through the CMake package and once through pkg-config, then runs both and the tool.
# Usage: scripts/check-install.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
consumer="$root/tests/install/consumer"
work=$(mktemp -d "${TMPDIR:-/tmp}/pdfc-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

step() { echo "check-install: $*"; }
fail() {
  echo "check-install: FAILED: $*" >&2
  exit 1
}

step "installing $build into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }

pc=$(find "$prefix" -name pdfcodecs.pc | head -n 1)
[ -n "$pc" ] || fail "no pdfcodecs.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$prefix/include/pdfcodecs/pdfcodecs.h" ] || fail "no umbrella header installed"

# The consumer is built like the library: same compiler, and sanitizers when it has them.
cache="$build/CMakeCache.txt"
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
[ -n "$cxx" ] || cxx=c++
flags=""
if grep -q '^PDFC_SANITIZE:BOOL=ON' "$cache"; then
  flags="-fsanitize=address,undefined"
fi

step "building the consumer with find_package(pdfcodecs)"
cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  >"$work/cmake.log" 2>&1 && cmake --build "$work/cmake-build" >>"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; fail "CMake consumer build"; }

step "building the consumer with pkg-config"
pc_flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs pdfcodecs) ||
  fail "pkg-config --cflags --libs pdfcodecs"
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++17 $flags "$consumer/main.cpp" -o "$work/consumer-pc" $pc_flags ||
  fail "pkg-config consumer build ($pc_flags)"

step "running both consumers and the installed tool"
LD_LIBRARY_PATH="$libdir" "$work/cmake-build/consumer" >/dev/null || fail "CMake consumer run"
LD_LIBRARY_PATH="$libdir" "$work/consumer-pc" >/dev/null || fail "pkg-config consumer run"
version=$(LD_LIBRARY_PATH="$libdir" "$prefix/bin/pdfcodecs" --version) || fail "pdfcodecs --version"
case "$version" in
  pdfcodecs\ *) ;;
  *) fail "unexpected --version output: $version" ;;
esac
step "ok ($version)"
