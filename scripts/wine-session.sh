#!/usr/bin/env bash
# Starts (or stops) one Wine session for many Win32 programs: a persistent
# wineserver with Wine's own services already up. Without it every program
# would boot the session again, and the services it starts would hold the
# program's output pipes open after it ends. Starting is a no-op when the
# session is up.
source "$(dirname "$0")/wine-env.sh"
# The server and Wine's services outlive this script: they must not keep
# any of its descriptors, or a reader of a pipe the caller holds (a
# process substitution, a pipe to tee) would never see the end.
close_inherited() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  return 0
}
case "${1:-start}" in
  start)
    close_inherited
    # Exit status 0 only when this call started the server.
    if wineserver -p </dev/null >/dev/null 2>&1; then
      # Under emulation the first boot can hang now and then: start afresh.
      for attempt in 1 2 3; do
        timeout 300 wine cmd /c exit </dev/null >/dev/null 2>&1 && break
        echo "wine-session: Wine did not start (attempt $attempt), starting it again" >&2
        wineserver -k >/dev/null 2>&1 || true
        sleep 1
        wineserver -p </dev/null >/dev/null 2>&1 || true
      done
    fi
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
esac
