#!/usr/bin/env bash
# Two builds of this tree, at two times, one of them from a copy of the
# sources in another place and each with its output in another folder (as
# on another machine, another checkout), give the same modules and the same
# release archive, byte for byte.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/elsewhere/gauges-sources"
mkdir -p "$copy"
git -C "$root" ls-files -z | tar -C "$root" --null -T - -cf - | tar -C "$copy" -xf - || exit 1
for build in x xy; do
  source_dir="$root"
  [ $build = xy ] && sleep 2 && source_dir="$copy"
  cmake -S "$source_dir" -B "$work/$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-i686-mingw.cmake" \
        -DDIST_DIR="$work/output-of-$build" >/dev/null || exit 1
  cmake --build "$work/$build" -j"$(nproc)" --target vaneo2 Sumpmeter1 release >/dev/null || exit 1
done
failed=0
for file in vaneo2.gau Sumpmeter1.dll gauges-*.zip; do
  a=$(ls "$work"/output-of-x/$file) b=$(ls "$work"/output-of-xy/$file)
  if ! cmp -s "$a" "$b"; then echo "FAILED: $file differs between the two builds"; failed=$((failed + 1)); fi
done
echo "$((3 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
