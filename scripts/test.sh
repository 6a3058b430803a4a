#!/usr/bin/env bash
# Builds everything and runs every test through CTest, with one Wine session
# for the whole run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
# The tests run in a Wine prefix of their own (the build says where), so
# nothing they do can stop a window, a check or a script of the user's.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$root/build/CMakeCache.txt"; }
WINEPREFIX=$(cached TEST_WINEPREFIX)
export WINEPREFIX
source "$root/scripts/wine-env.sh"
# The tests that start and stop sessions of their own get prefixes of their
# own, copies of this one: a copy takes a moment, a new prefix a minute.
bash "$root/scripts/wine-session.sh" make
IFS=';' read -ra own_prefixes <<<"$(cached TEST_OWN_WINEPREFIXES)"
for copy in "${own_prefixes[@]}"; do
  [ -f "$copy/system.reg" ] || { rm -rf "$copy" && cp -a "$WINEPREFIX" "$copy"; }
done
# One Wine session for the run, stopped at the end only if started here.
session_for_this_script
cd "$root/build"
# A test takes seconds. One that runs into the timeout is run again, twice at
# most: Wine under emulation can hang at a process's exit now and then, and a
# module that really hangs still fails all three times.
ctest -j"$(nproc)" --output-on-failure --timeout 300 --repeat after-timeout:3 2> >(grep -vE "$WINE_NOISE" >&2)
