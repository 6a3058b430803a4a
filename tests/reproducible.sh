#!/usr/bin/env bash
# Two builds of this tree, in two build folders at two times, give the same
# modules and the same release archive, byte for byte.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for build in a b; do
  [ $build = b ] && sleep 2
  cmake -S "$root" -B "$work/$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
        -DDIST_DIR="$work/$build/dist" >/dev/null || exit 1
  cmake --build "$work/$build" -j"$(nproc)" --target vaneo2 Sumpmeter1 release >/dev/null || exit 1
done
failed=0
for file in vaneo2.gau Sumpmeter1.dll gauges-*.zip; do
  a=$(ls "$work"/a/dist/$file) b=$(ls "$work"/b/dist/$file)
  if ! cmp -s "$a" "$b"; then echo "FAILED: $file differs between the two builds"; failed=$((failed + 1)); fi
done
echo "$((3 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
