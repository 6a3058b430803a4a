#!/usr/bin/env bash
# Builds everything and runs every test through CTest, with one Wine session
# for the whole run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
bash "$root/scripts/wine-session.sh" start
trap 'bash "$root/scripts/wine-session.sh" stop' EXIT
cd "$root/build"
ctest -j"$(nproc)" --output-on-failure --timeout 600 2> >(grep -vE '^(qemu: uncaught|wine client error|write: Bad file|\*\*\* stack smashing|libgcc_s)' >&2)
