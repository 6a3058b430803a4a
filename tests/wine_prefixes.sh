#!/usr/bin/env bash
# Makes the tests' Wine prefix, once, before any test runs in it, and the
# copies the tests that start and stop sessions of their own run in (a copy
# takes a moment, a new prefix a minute and more under emulation). Each
# counts as made only when whole: wine-session.sh marks a prefix last, and
# a copy is made beside its place and moved there when complete.
#   wine_prefixes.sh ROOT PREFIX [COPY...]
set -euo pipefail
root=$1
export WINEPREFIX=$2
shift 2
start=$SECONDS
bash "$root/scripts/wine-session.sh" make
for copy in "$@"; do
  [ -f "$copy/.made" ] && continue
  rm -rf "$copy" "$copy.part"
  cp -a "$WINEPREFIX" "$copy.part"
  mv "$copy.part" "$copy"
done
echo "tests: Wine prefixes ready in $((SECONDS - start)) s: $WINEPREFIX${*:+ and its copies $*}"
