#!/usr/bin/env bash
# Starts (or stops) one Wine session for many Win32 programs: a persistent
# wineserver with Wine's own services already up. Without it every program
# would boot the session again, and the services it starts would hold the
# program's output pipes open after it ends. Starting is a no-op when the
# session is up, and callers that start at the same moment wait for the one
# that boots it: otherwise a program could run before the services are up
# and start them itself, with its own output pipes.
#
#   wine-session.sh start   start one if none is up
#   wine-session.sh own     the same; exit status 0 only when this call
#                           started it, so the caller may stop it later and
#                           leaves alone a session someone else uses (an
#                           open `bench view` window, say)
#   wine-session.sh stop    stop the session, whoever started it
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
  start|own)
    close_inherited
    # The lock (fd 9) is this script's alone: nothing it starts keeps it.
    exec 9>>"$WINEPREFIX.session-lock"
    flock 9
    # Exit status 0 only when this call started the server.
    if wineserver -p </dev/null >/dev/null 2>&1 9>&-; then
      # A boot takes about 5 s under emulation, and now and then hangs
      # there: one that has not ended in 30 s is started afresh.
      for attempt in 1 2 3 4 5; do
        timeout 30 wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- && break
        echo "wine-session: Wine did not start (attempt $attempt), starting it again" >&2
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
      done
      exit 0
    fi
    [ "$1" = own ] && exit 3
    exit 0
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    ;;
esac
