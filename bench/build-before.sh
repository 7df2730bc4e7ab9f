#!/usr/bin/env bash
# Builds the program (and with it the GNOME Shell extension) as it is at REF,
# by default the main branch, in a folder of its own, for
# bench/wayland_bench --before FOLDER/build: that folder then holds
# `tobbelin` and share/gnome-shell/extensions, as a build tree does. A debug
# build, as the build the benchmark is compared with.
#   bench/build-before.sh FOLDER [REF]
set -euo pipefail
folder=${1:?usage: bench/build-before.sh FOLDER [REF]}
ref=${2:-main}
cd "$(dirname "$0")/.."
rm -rf "$folder/src"
mkdir -p "$folder/src"
git archive "$ref" | tar -x -C "$folder/src"
cmake -S "$folder/src" -B "$folder/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOBBELIN_TESTS=OFF \
  >"$folder/configure.log"
cmake --build "$folder/build" --target tobbelin >"$folder/build.log"
ls -d "$folder/build/tobbelin" "$folder/build/share/gnome-shell/extensions"/*
