# Sourced by the scripts that run Win32 programs: one prefix for the project,
# quiet Wine, no display needed (WINE_DISPLAY names one for a window).
export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.wine-gauges}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
if [ -n "${WINE_DISPLAY:-}" ]; then
  export DISPLAY="$WINE_DISPLAY"
else
  # A display the session will not use: bench view says how to hand it over.
  [ -n "${DISPLAY:-}" ] && export BENCH_UNUSED_DISPLAY="$DISPLAY"
  unset DISPLAY
fi
