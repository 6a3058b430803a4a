#!/usr/bin/env bash
# Prints what the gauges cost: callbacks against their bare maths, frames
# per second, module sizes and imports. Build first (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/wine-run.sh" "$root/build/tests/benchmark.exe" "$root/dist/Sumpmeter1.dll" \
  "$root/dist/vaneo2.gau" 2> >(grep -vE '^(qemu: uncaught|wine client error|write: Bad file|\*\*\* stack smashing|libgcc_s)' >&2)
