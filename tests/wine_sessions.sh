#!/usr/bin/env bash
# The Wine sessions a CTest run starts end with it: those of the tests'
# prefix and of the prefixes of the tests that start their own. Before the
# first test, `start` notes the prefixes with no session up and leaves a
# watchdog that stops their sessions when the CTest run ends without its
# last step (Ctrl-C, --stop-on-failure); `stop`, after the last test, stops
# them at once. A session that was up before the run is someone else's
# (scripts/test.sh's, a user's), and is left alone.
#   wine_sessions.sh start STATE_DIR ROOT PREFIX...   before every other test
#   wine_sessions.sh stop STATE_DIR ROOT              after every other test
#   wine_sessions.sh watch STATE_DIR ROOT CTEST START (started by start)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
action=$1 state=$2 root=$3
shift 3
source "$here/wine_processes.sh"

stop_ours() {
  local prefix
  [ -f "$state/prefixes" ] || return 0
  while read -r prefix; do
    WINEPREFIX=$prefix bash "$root/scripts/wine-session.sh" stop
  done <"$state/prefixes"
  rm -f "$state/prefixes"
}

case $action in
  start)
    rm -rf "$state" && mkdir -p "$state"
    : >"$state/prefixes.part"
    for prefix in "$@"; do
      [ -z "$(WINEPREFIX=$prefix server_pids)" ] && echo "$prefix" >>"$state/prefixes.part"
    done
    mv "$state/prefixes.part" "$state/prefixes"
    # The watchdog: CTest is this test's parent. No descriptor of CTest's.
    setsid bash "$0" watch "$state" "$root" "$PPID" "$(started $PPID)" </dev/null >/dev/null 2>&1 &
    echo "the run stops the sessions it starts in: $(tr '\n' ' ' <"$state/prefixes")"
    echo "1 passed, 0 failed"
    ;;
  watch)
    ctest=$1 since=$2
    while [ -f "$state/prefixes" ] && [ "$(started "$ctest")" = "$since" ]; do sleep 2; done
    stop_ours
    ;;
  stop)
    stop_ours
    echo "1 passed, 0 failed"
    ;;
esac
