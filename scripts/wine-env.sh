# Sourced by the scripts that run Win32 programs: one prefix for the project,
# quiet Wine, no display needed.
export WINEPREFIX="${WINEPREFIX:-${HOME:-/root}/.wine-gauges}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
unset DISPLAY
