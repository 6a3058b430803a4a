#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here.
#
# The program's output reaches the caller through two relays, not directly:
# a Wine service that the program happens to (re)start inherits the
# program's output handles and lives on, and it would hold a caller's pipe
# open for ever (`... | tail` would never end). Once the program has ended
# and its output is through, the relays are ended, whoever still holds
# their pipes. At a terminal, what the emulator says about its own threads
# (QEMU's "uncaught target signal", Wine's "client error" lines) is left out.
here="$(dirname "$0")"
source "$here/wine-env.sh"
bash "$here/wine-session.sh" start || exit $?
pipes=$(mktemp -d)
mkfifo "$pipes/out" "$pipes/err"
cat "$pipes/out" &
out_relay=$!
if [ -t 2 ]; then
  grep --line-buffered -vE "$WINE_NOISE" <"$pipes/err" >&2 &
else
  cat "$pipes/err" >&2 &
fi
err_relay=$!
wine "$@" >"$pipes/out" 2>"$pipes/err"
status=$?
# The relays end by themselves unless a service holds their pipes; what
# the program wrote is through in a moment either way.
for _ in $(seq 50); do
  kill -0 "$out_relay" 2>/dev/null || kill -0 "$err_relay" 2>/dev/null || break
  sleep 0.02
done
kill "$out_relay" "$err_relay" 2>/dev/null
wait "$out_relay" "$err_relay" 2>/dev/null
rm -rf "$pipes"
exit $status
