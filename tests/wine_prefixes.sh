#!/usr/bin/env bash
# Makes the tests' Wine prefix, once, before any test runs in it, and the
# copies the tests that start and stop sessions of their own run in (a copy
# takes a moment, a new prefix a minute and more under emulation). Each
# counts as made only when whole: wine-session.sh marks a prefix last, and
# a copy is made beside its place and moved there when complete.
#
# A prefix is some 600 MB, nearly all of it Wine's modules and code-page
# tables, which Wine only reads: a copy shares those with the tests' prefix
# (hard links) and has its own of every other file (the registry, the .ini
# files, the marks), so ten copies cost a few MB, not six GB of disk.
#   wine_prefixes.sh ROOT PREFIX [COPY...]
set -euo pipefail
root=$1
export WINEPREFIX=$2
shift 2
start=$SECONDS
bash "$root/scripts/wine-session.sh" make
for copy in "$@"; do
  # Made, and for the Wine the tests' prefix is for: kept (its session may
  # be up). After an update of Wine the copies are made again, not updated
  # in place through the files they share.
  [ -f "$copy/.made" ] && cmp -s "$copy/.update-timestamp" "$WINEPREFIX/.update-timestamp" && continue
  rm -rf "$copy" "$copy.part"
  cp -a --link "$WINEPREFIX" "$copy.part"
  find "$copy.part" -type f ! -iname '*.dll' ! -iname '*.exe' ! -iname '*.drv' \
    ! -iname '*.sys' ! -iname '*.ocx' ! -iname '*.nls' ! -iname '*.msstyles' \
    -exec sh -c 'for f; do cp -p "$f" "$f.own" && mv "$f.own" "$f"; done' sh {} +
  mv "$copy.part" "$copy"
done
echo "tests: Wine prefixes ready in $((SECONDS - start)) s: $WINEPREFIX${*:+ and its copies $*}"
