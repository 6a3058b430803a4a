#!/usr/bin/env bash
# Builds everything and runs every test through CTest, with one Wine session
# for the whole run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/wine-env.sh"
bash "$root/scripts/build.sh"
# One Wine session for the run, stopped at the end only if started here.
if bash "$root/scripts/wine-session.sh" own; then
  trap 'bash "$root/scripts/wine-session.sh" stop' EXIT
fi
cd "$root/build"
# A test takes seconds. One that runs into the timeout is run again, twice at
# most: Wine under emulation can hang at a process's exit now and then, and a
# module that really hangs still fails all three times.
ctest -j"$(nproc)" --output-on-failure --timeout 300 --repeat after-timeout:3 2> >(grep -vE "$WINE_NOISE" >&2)
