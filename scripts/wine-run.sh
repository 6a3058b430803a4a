#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here.
here="$(dirname "$0")"
source "$here/wine-env.sh"
bash "$here/wine-session.sh" start
exec wine "$@"
