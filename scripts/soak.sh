#!/usr/bin/env bash
# Runs the companion for many ticks with the pointer moving all the while, on
# a virtual display with openbox, and prints its resident memory, open files,
# X resources and CPU at the start and at the end.
#   scripts/soak.sh [TICKS] [SPEED]
# TICKS: default 100000 (at 70 ms a tick, nearly two hours in real time).
# SPEED: default 10: the program's clock and waits run that much faster
# (libfaketime), and the X server's count of its ticks says how much faster
# it really ticked; 1 runs it in real time.
set -euo pipefail
cd "$(dirname "$0")/.."
ticks=${1:-100000}
speed=${2:-10}
scripts/setup-debian.sh test

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOBBELIN_BENCH=ON \
  -DTOBBELIN_TESTS=OFF >/dev/null
cmake --build build/bench --target tobbelin soak_bench

source scripts/lib/virtual-display.sh
work=$(mktemp -d)
cleanup() {
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display 1920 1080

# From a folder of its own, so it finds no settings file and no other copy.
cp build/bench/tobbelin "$work/"
XDG_RUNTIME_DIR=$work build/bench/bench/soak_bench --program "$work/tobbelin" --ticks "$ticks" \
  --speed "$speed"
