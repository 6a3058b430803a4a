#!/usr/bin/env bash
# Two builds of this tree, at two times, one of them from a copy of the
# sources in another place and each with its output in another folder (as
# on another machine, another checkout), give the same modules and the same
# release archive, byte for byte; the archive's files carry the commit's
# date.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/elsewhere/gauges-sources"
mkdir -p "$copy"
git -C "$root" ls-files -z | tar -C "$root" --null -T - -cf - | tar -C "$copy" -xf - || exit 1
for build in x xy; do
  source_dir="$root"
  # The copy has no git history: it is dated as a source package is, by
  # SOURCE_DATE_EPOCH, the commit's time.
  [ $build = xy ] && sleep 2 && source_dir="$copy" && export SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
  cmake -G Ninja -S "$source_dir" -B "$work/$build" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-i686-mingw.cmake" \
        -DDIST_DIR="$work/output-of-$build" >/dev/null || exit 1
  cmake --build "$work/$build" -j"$(nproc)" --target vaneo2 Sumpmeter1 release >/dev/null || exit 1
done
failed=0
for file in vaneo2.gau Sumpmeter1.dll gauges-*.zip; do
  a=$(ls "$work"/output-of-x/$file) b=$(ls "$work"/output-of-xy/$file)
  if ! cmp -s "$a" "$b"; then echo "FAILED: $file differs between the two builds"; failed=$((failed + 1)); fi
done
# A zip entry holds its time to the even second, rounded up; listed as
# unzip -l lists it.
epoch=$(git -C "$root" log -1 --format=%ct)
commit=$(TZ=UTC date -d "@$(( (epoch + 1) / 2 * 2 ))" '+%Y-%m-%d %H:%M')
listed=$(TZ=UTC unzip -l "$work"/output-of-x/gauges-*.zip | grep -c "$commit")
if [ "$listed" -ne 3 ]; then echo "FAILED: $listed of 3 files dated $commit, the commit's time"; failed=$((failed + 1)); fi
echo "$((4 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
