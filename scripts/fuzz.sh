#!/usr/bin/env bash
# The long fuzz run: CASES random host values per callback (default a
# million) through the shipped modules. Build first (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/wine-run.sh" "$root/build/tests/fuzz.exe" "$root/dist/Sumpmeter1.dll" \
  "$root/dist/vaneo2.gau" "${1:-1000000}"
