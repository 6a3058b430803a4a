#!/usr/bin/env bash
# Builds everything and runs every test through CTest, with one Wine session
# for the whole run. The first line says how this machine runs Wine.
#
#   test.sh              as the machine runs Wine
#   test.sh --emulated   through QEMU's user-mode emulator, on a machine whose
#                        kernel runs 32-bit code itself: QEMU is registered
#                        for 32-bit x86 programs for the run (every such
#                        program started meanwhile goes through it) and
#                        unregistered after
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
emulator="$root/scripts/emulator.sh"
case "${1-}" in
  "") ;;
  --emulated)
    if [ "$(bash "$emulator" kind)" = native ]; then
      echo "test.sh: Wine runs natively here; this run registers QEMU's user-mode emulator for 32-bit programs, and unregisters it after"
      bash "$root/scripts/setup.sh"
      bash "$emulator" register
      trap 'bash "$emulator" unregister' EXIT
      status=0
      bash "$0" || status=$?
      exit $status
    fi
    ;;
  *)
    echo "usage: test.sh [--emulated] (see the top of $0)" >&2
    exit 2
    ;;
esac
case $(bash "$emulator" kind) in
  native) echo "test.sh: Wine runs natively here (this kernel runs 32-bit x86 code)" ;;
  emulated) echo "test.sh: Wine runs under QEMU's user-mode emulator here (32-bit x86 programs go through it)" ;;
  *) echo "test.sh: this kernel runs no 32-bit x86 code: Wine will run under QEMU's user-mode emulator" ;;
esac
bash "$root/scripts/build.sh"
# The tests run in a Wine prefix of their own (the build says where), so
# nothing they do can stop a window, a check or a script of the user's.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$root/build/CMakeCache.txt"; }
# The user's own prefix: WINEPREFIX if they set one, else the project's.
source "$root/scripts/wine-env.sh"
export TESTS_USER_PREFIX=$WINEPREFIX
WINEPREFIX=$(cached TEST_WINEPREFIX)
export WINEPREFIX
# The user's own prefix, where a user's bench check goes on beside the
# tests (user_work_started): its session boots now, beside the making of
# the tests' prefixes and their session, not in that first test while every
# other test waits; stopped at the end only if started here.
WINEPREFIX=$TESTS_USER_PREFIX bash "$root/scripts/wine-session.sh" own &
user_boot=$!
# The tests' prefix and the copies for the tests that start and stop
# sessions of their own, made once before the first test (CTest's
# wine_prefixes_made does the same for a run of a few tests).
IFS=';' read -ra own_prefixes <<<"$(cached TEST_OWN_WINEPREFIXES)"
bash "$root/tests/wine_prefixes.sh" "$root" "$WINEPREFIX" "${own_prefixes[@]}"
# One Wine session for the run, stopped at the end only if started here.
session_for_this_script
if wait $user_boot; then stop_at_exit "$TESTS_USER_PREFIX"; fi
cd "$root/build"
# Half as many tests at once as there are processors (two at least): Wine's
# programs, emulated, get no more done side by side than that (on 8 cores
# the suite took as long 4 at a time as 8), and each test ends sooner.
jobs=$(($(nproc) / 2))
[ $jobs -lt 2 ] && jobs=2
# Each test's limit, the guard against one that hangs, grows with the
# machine's load as the tests start (tests/CMakeLists.txt).
TEST_LOAD_FACTOR=$(load_factor) ctest -j$jobs --output-on-failure 2> >(grep -vE "$WINE_NOISE" >&2)
