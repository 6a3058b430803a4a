# Sourced by the scripts that run Win32 programs: one prefix for the project,
# quiet Wine, no display needed (WINE_DISPLAY names one for a window).
WINE_USER_PREFIX="${HOME:-/root}/.wine-gauges"  # the prefix a user gets
# This folder, as a full path (a script may change folders after).
wine_scripts=${BASH_SOURCE[0]%/*}
[ "$wine_scripts" = "${BASH_SOURCE[0]}" ] && wine_scripts=.
case $wine_scripts in /*) ;; *) wine_scripts=$PWD/$wine_scripts ;; esac
export WINEPREFIX="${WINEPREFIX:-$WINE_USER_PREFIX}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# What QEMU and Wine say now and then about their own processes under
# emulation: no program's output, and left out of it.
WINE_NOISE='^(qemu: uncaught|wine client error|write: Bad file|\*\*\* stack smashing|libgcc_s)'
# QEMU's line for a process that died, which may follow a last line of the
# program's that has no newline (the newline is then QEMU's).
QEMU_DEATH='^(.*)qemu: uncaught target signal [0-9]+ \([^)]*\) - [a-z ]+$'
# One of wine-run.sh's relays (scripts/relay.pl says what it passes on and
# when it ends). Run it in the background: it becomes the relay process
# (TERM to $! ends it, passing on what it holds).
relay_output() {  # relay_output ENDED [--all] &
  exec perl "$wine_scripts/relay.pl" "$1" "${2:-}" "$WINE_NOISE" "$QEMU_DEATH"
}
if [ -n "${WINE_DISPLAY:-}" ]; then
  export DISPLAY="$WINE_DISPLAY"
else
  # A display the session will not use: bench view says how to hand it over.
  [ -n "${DISPLAY:-}" ] && export BENCH_UNUSED_DISPLAY="$DISPLAY"
  unset DISPLAY
fi
# How many times over the machine is loaded (its load average over a
# minute for each processor, read from WINE_LOADAVG if given), at least 1:
# what a time limit on a Wine start or a test is multiplied by.
load_factor() {
  awk -v cpus="$(nproc)" '{ f = $1 / cpus; print (f > 1 ? int(f + 0.999) : 1) }' "${WINE_LOADAVG:-/proc/loadavg}"
}
# Starts this prefix's session for the calling script, and stops it when the
# script ends if it was started here: one someone else started is theirs.
session_for_this_script() {
  local status=0
  bash "$wine_scripts/wine-session.sh" own || status=$?
  case $status in
    0) stop_at_exit "$WINEPREFIX" ;;
    3) ;;
    *) exit $status ;;
  esac
}
# Stops the session of PREFIX when the calling script ends (with every
# other one it was given).
sessions_to_stop=()
stop_at_exit() {  # stop_at_exit PREFIX
  sessions_to_stop+=("$1")
  trap stop_sessions EXIT
}
stop_sessions() {
  local prefix
  for prefix in "${sessions_to_stop[@]}"; do WINEPREFIX=$prefix bash "$wine_scripts/wine-session.sh" stop; done
}
