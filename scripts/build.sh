#!/usr/bin/env bash
# Sets up the machine if needed and builds both modules and the bench into
# dist/ (and the tests into build/), then draws the previews. Whatever is
# already built and drawn from the same inputs is not done again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Ninja: a build with nothing to do takes a moment, where Make's makefiles,
# a few for each of the tree's many targets, took a minute of processor time.
# A build folder made with another generator is configured afresh (the
# tests' Wine prefixes in it stay).
cache="$root/build/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  rm -rf "$cache" "$root/build/CMakeFiles"
fi
cmake -G Ninja -S "$root" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
# What a pilot would see, drawn by the bench from the built modules.
bash "$root/scripts/previews.sh"
echo "built: $(cat "$root/build/modules.txt") dist/gauges-*.zip dist/bench.exe, pictures in dist/preview/"
