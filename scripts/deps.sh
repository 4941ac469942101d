#!/usr/bin/env bash
# Installs the Debian packages the build, tests, benchmarks and fuzzers need.
# As root it runs apt-get (one update first); otherwise it prints the command.
# With everything present it only asks dpkg once and exits.
set -eu

PACKAGES=(
  # build
  cmake g++ make pkg-config
  # the library's dependencies, and PNG output of the tool
  zlib1g-dev libjpeg62-turbo-dev libopenjp2-7-dev libjbig-dev libpng-dev
  # tests, benchmarks, fuzzers
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  # peers for differential tests and benchmarks, never linked into the library
  libtiff-dev libjbig2dec0-dev libssl-dev
  libtiff-tools jbig2dec libjpeg-turbo-progs libopenjp2-tools jbigkit-bin qpdf
  imagemagick libstb-dev
)

installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }') || true

missing=()
for p in "${PACKAGES[@]}"; do
  if ! grep -qx "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "missing packages; run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
