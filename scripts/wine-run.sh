#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here. What the emulator
# says about its own threads (QEMU's "uncaught target signal", Wine's
# "client error" lines, seen now and then as Wine's services start or end
# under emulation) is no part of the program's output and is left out.
here="$(dirname "$0")"
source "$here/wine-env.sh"
bash "$here/wine-session.sh" start
wine "$@" 2> >(grep -vE '^(qemu: uncaught target signal|wine client error)' >&2)
status=$?
wait
exit $status
