# Sourced by the tests that watch a Wine session from outside: the
# processes of $WINEPREFIX's session, found on their own, not with the
# scripts' helpers they test. Wine names its processes after their .exe or
# wine*; each carries WINEPREFIX in its environment.
wine_pids() {  # every process of the session, the server included
  local pid
  for pid in $(ps -eo pid=,comm= | awk '$2 ~ /\.exe$|^wine/ { print $1 }'); do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && echo "$pid"
  done
}
server_pids() {  # its wineserver
  local pid
  for pid in $(wine_pids); do
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in wineserver*) echo "$pid" ;; esac
  done
}
