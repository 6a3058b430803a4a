#!/usr/bin/env bash
# Sets up the machine if needed and builds both modules and the bench into
# dist/ (and the tests into build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
