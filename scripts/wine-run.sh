#!/usr/bin/env bash
# Runs a Win32 program under Wine with the project's prefix: the emulator
# that CMake and CTest use for every program built here.
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
