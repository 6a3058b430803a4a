#!/usr/bin/env bash
# scripts/build.sh's last line names every module the build makes: a gauge
# maker's own, added as the README says, beside the shipped two, and none
# of the tests' fixtures. The list is what the configure step writes into
# build/modules.txt; this configures a copy of the checkout with a gauge
# of a maker's added.
#   built_modules.sh ROOT
set -uo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$work")
cd "$work" || exit 1
cp -r oil_pressure my_gauge
mv my_gauge/oil_pressure.cpp my_gauge/my_gauge.cpp
mv my_gauge/oil_pressure.rc my_gauge/my_gauge.rc
printf '%s\n' 'gauge_module(my_gauge my_gauge.dll my_gauge.cpp my_gauge.rc)' > my_gauge/CMakeLists.txt
echo 'add_subdirectory(my_gauge)' >> CMakeLists.txt
SOURCE_DATE_EPOCH=0 cmake -G Ninja -S . -B build -DCMAKE_TOOLCHAIN_FILE="$work/cmake/toolchain-i686-mingw.cmake" \
  >"$work/configure.log" 2>&1 || { echo "FAILED: configure"; cat "$work/configure.log"; exit 1; }
want="dist/Sumpmeter1.dll dist/vaneo2.gau build/my_gauge/my_gauge.dll"
got=$(cat build/modules.txt)
if [ "$got" = "$want" ]; then
  echo "1 passed, 0 failed"
else
  echo "FAILED: build/modules.txt is \"$got\", not \"$want\""
  echo "0 passed, 1 failed"
  exit 1
fi
