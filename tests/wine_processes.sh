# Sourced by the tests that watch a Wine session from outside: the
# processes of $WINEPREFIX's session, found on their own, not with the
# scripts' helpers they test. Wine names its processes after their .exe or
# wine*; each carries WINEPREFIX in its environment. Only the shell's own
# reads: the tests look many times a second, and a program started for
# each look would itself load the machine.
wine_pids() {  # every process of the session, the server included
  local dir comm vars var
  for dir in /proc/[0-9]*; do
    { read -r comm <"$dir/comm"; } 2>/dev/null || continue
    case $comm in *.exe | wine*) ;; *) continue ;; esac
    { mapfile -d '' vars <"$dir/environ"; } 2>/dev/null || continue
    for var in "${vars[@]}"; do
      [ "$var" = "WINEPREFIX=$WINEPREFIX" ] && { echo "${dir#/proc/}"; break; }
    done
  done
}
server_pids() {  # its wineserver
  local pid comm
  for pid in $(wine_pids); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    case $comm in wineserver*) echo "$pid" ;; esac
  done
}

started() {  # started PID: when the process started (clock ticks from boot)
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  read -ra fields <<<"${stat##*) }"
  echo "${fields[19]}"
}
