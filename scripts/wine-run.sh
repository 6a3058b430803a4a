#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here. What the emulator
# says about its own threads (QEMU's "uncaught target signal", Wine's
# "client error" lines, seen now and then as Wine's services start or end
# under emulation) is no part of the program's output: at a terminal it is
# left out. (Into a pipe or a file it is not filtered: a Wine service that
# the program happens to start would hold the filter's input open, and the
# pipe would never end.)
here="$(dirname "$0")"
source "$here/wine-env.sh"
bash "$here/wine-session.sh" start
if [ -t 2 ]; then
  wine "$@" 2> >(grep --line-buffered -vE '^(qemu: uncaught target signal|wine client error)' >&2)
else
  exec wine "$@"
fi
