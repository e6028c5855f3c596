#!/usr/bin/env bash
# Shared set-up of ./run and ./test: install the missing Debian packages,
# configure build/ for use (optimised, no debug information) and build the
# targets named (all of them when none is). Safe to run again and again.
#   scripts/setup.sh velmora    the program alone, as ./run needs it
#   scripts/setup.sh            the program and every test program
#   scripts/setup.sh --packages the packages only
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libsimdjson-dev
  libxlsxwriter-dev liborcus-dev libixion-dev libboost-dev libzip-dev unzip zip
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-dejavu-core fonts-noto-color-emoji poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run as root:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

[[ "${1:-}" == "--packages" ]] && exit 0

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build="${VELMORA_BUILD_DIR:-$root/build}"
if [[ ! -f "$build/build.ninja" ]] || ! grep -q "^CMAKE_BUILD_TYPE:STRING=Release$" "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
