#!/usr/bin/env bash
# What a fresh clone costs to build: the program alone (what ./run builds) and
# everything ./test builds plus the whole test run, each from an empty build
# folder, in CPU-minutes (user + system), wall minutes and the build tree's size.
#   scripts/build_cost.sh [work-folder]     (default: a temporary folder)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work="${1:-$(mktemp -d)}"
mkdir -p "$work"
jobs=$(nproc 2>/dev/null || echo 2)

# Packages first, so that neither figure holds the installation.
"$root/scripts/setup.sh" --packages

measure() {  # name, label, build folder, command...
  local name=$1 label=$2 dir=$3; shift 3
  rm -rf "$dir"
  local out; out=$(mktemp)
  /usr/bin/time -f "%U %S %e" -o "$out" "$@" >"$work/$name.log" 2>&1 || {
    echo "$label: failed, see $work/$name.log"; exit 1; }
  read -r user sys wall <"$out"
  local size; size=$(du -sb "$dir" | cut -f1)
  awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" -v b="$size" -v j="$jobs" 'BEGIN {
    printf "%-28s %6.1f CPU-min (%5.1f user + %4.1f system)  %5.1f wall-min on %d cores  %5.2f GB tree\n",
           l, (u + s) / 60, u / 60, s / 60, w / 60, j, b / 1e9 }'
}

program="$work/build-program"
everything="$work/build-tests"
measure program "program alone (./run)" "$program" env VELMORA_BUILD_DIR="$program" "$root/scripts/setup.sh" velmora
measure tests "build + tests (./test)" "$everything" env VELMORA_BUILD_DIR="$everything" "$root/test"
