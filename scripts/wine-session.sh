#!/usr/bin/env bash
# Starts (or stops) one Wine session for a run of many Win32 programs: a
# persistent wineserver with Wine's own services already up. Without it
# every program would boot the session again, and the services it starts
# would hold the program's output pipes open after it ends.
source "$(dirname "$0")/wine-env.sh"
case "${1:-start}" in
  start)
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
esac
