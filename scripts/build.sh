#!/usr/bin/env bash
# Sets up the machine if needed and builds both modules and the bench into
# dist/ (and the tests into build/), then draws the previews. Whatever is
# already built and drawn from the same inputs is not done again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
# What a pilot would see, drawn by the bench from the built modules.
bash "$root/scripts/previews.sh"
echo "built: $(cat "$root/build/modules.txt") dist/gauges-*.zip dist/bench.exe, pictures in dist/preview/"
