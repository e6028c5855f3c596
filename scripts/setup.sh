#!/usr/bin/env bash
# Shared set-up of ./run and ./test: install the missing Debian packages,
# configure build/ for use (optimised, no debug information) and build the
# targets named (all of them when none is). Safe to run again and again.
#   scripts/setup.sh velmora    the program alone, as ./run needs it
#   scripts/setup.sh            the program and every test program, and the
#                               decimal-comma locales the tests run under
#   scripts/setup.sh --packages the packages and those locales only
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlitecpp-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libsimdjson-dev
  libxlsxwriter-dev liborcus-dev libixion-dev libboost-dev libzip-dev unzip zip
  libgtest-dev libgmock-dev libbenchmark-dev locales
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

# The tests run a second time under a Serbian system locale, where the C
# library writes and reads numbers with a decimal comma, and some cases set a
# German or Serbian one of their own: both are made when missing.
# (grep reads the whole list: one that stops early fails the pipe.)
have_locale() { locale -a 2>/dev/null | grep -ix "$1\.utf-\?8" >/dev/null; }
if [[ $# -eq 0 || "${1:-}" == "--packages" ]]; then
  missing_locales=()
  for l in sr_RS de_DE; do
    have_locale "$l" || missing_locales+=("$l")
  done
  if ((${#missing_locales[@]})); then
    if [[ $(id -u) -eq 0 ]]; then
      for l in "${missing_locales[@]}"; do
        echo "Making the locale $l.UTF-8"
        # A warning about the definition still makes the locale (as
        # locale-gen does); whether it was made is asked next.
        localedef -i "$l" -c -f UTF-8 "$l.UTF-8" || true
        if ! have_locale "$l"; then
          echo "The locale $l.UTF-8 could not be made"
          exit 1
        fi
      done
    else
      echo "Missing locales. Run as root:"
      for l in "${missing_locales[@]}"; do echo "  sudo localedef -i $l -c -f UTF-8 $l.UTF-8"; done
      exit 1
    fi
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
