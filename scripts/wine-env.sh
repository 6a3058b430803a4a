# Sourced by the scripts that run Win32 programs: one prefix for the project,
# quiet Wine, no display needed (WINE_DISPLAY names one for a window).
export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.wine-gauges}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# What QEMU and Wine say now and then about their own threads under
# emulation: no program's output, left out where a person reads it.
WINE_NOISE='^(qemu: uncaught|wine client error|write: Bad file|\*\*\* stack smashing|libgcc_s)'
if [ -n "${WINE_DISPLAY:-}" ]; then
  export DISPLAY="$WINE_DISPLAY"
else
  # A display the session will not use: bench view says how to hand it over.
  [ -n "${DISPLAY:-}" ] && export BENCH_UNUSED_DISPLAY="$DISPLAY"
  unset DISPLAY
fi
# Starts this prefix's session for the calling script, and stops it when the
# script ends if it was started here: one someone else started is theirs.
session_for_this_script() {
  local session status=0
  session="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-session.sh"
  bash "$session" own || status=$?
  case $status in
    0) trap "bash '$session' stop" EXIT ;;
    3) ;;
    *) exit $status ;;
  esac
}
