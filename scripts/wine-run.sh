#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here.
#
# The program's output reaches the caller through two relays, not directly:
# a Wine service that the program happens to (re)start inherits the
# program's output handles and lives on, and it would hold a caller's pipe
# open for ever (`... | tail` would never end). Once the program has ended,
# the relays pass on all it wrote and end, whoever still holds their pipes.
# What the emulator says about its own processes (QEMU's "uncaught target
# signal" as one dies, Wine's "client error") is left out, at a terminal
# or not: a helper process that dies while the program runs, or just
# after, writes it into the program's standard error.
here=${0%/*}; [ "$here" = "$0" ] && here=.
source "$here/wine-env.sh"
bash "$here/wine-session.sh" start || exit $?
pipes=$(mktemp -d)
mkfifo "$pipes/out" "$pipes/err"
relay_output "$pipes/ended" --all <"$pipes/out" &
out_relay=$!
relay_output "$pipes/ended" <"$pipes/err" >&2 &
err_relay=$!
# The program runs while this script waits, so that a TERM signal (from
# `timeout`, a CI run cancelled) or Ctrl-C reaches it: the program is ended
# and, with it, whatever it started (the bench's worker and its window are
# in a job that ends with it). Its end is then waited for in silence, not
# reported as a crash.
# A program that says its exit status in WINE_RUN_STATUS (the bench and
# the test programs do, as they end) keeps it when Wine's server kills what
# is left of the process as it goes, now and then under emulation on a busy
# machine: the status is then read from there, not "killed" (137).
WINE_RUN_STATUS="Z:$pipes/status" wine "$@" >"$pipes/out" 2>"$pipes/err" &
program=$!
trap 'kill -TERM $program 2>/dev/null; interrupted=1' TERM INT HUP
interrupted=
wait $program 2>/dev/null  # bash's "Killed": said below, where it matters
status=$?
while [ -n "$interrupted" ] && kill -0 $program 2>/dev/null; do
  wait $program 2>/dev/null
done
[ -n "$interrupted" ] && status=143
if [ $status -eq 137 ] && [ -z "$interrupted" ]; then
  if [ -s "$pipes/status" ]; then
    status=$(tr -d '\r\n' <"$pipes/status")
  else
    echo "wine-run: $1 was killed (SIGKILL) before it ended" >&2
  fi
fi
# Not killed: a relay that a busy machine has not yet let run would lose
# the program's last words, still in its pipe.
: >"$pipes/ended"
wait "$out_relay" "$err_relay" 2>/dev/null
rm -rf "$pipes"
exit $status
