#!/usr/bin/env bash
# Installs what the build and the tests need, once. On a machine that has it
# all it only checks, in well under a second.
set -euo pipefail

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

need=()
# wine64 brings the 64-bit wineserver, which serves 32-bit programs too and
# runs natively where 32-bit Linux code has to be emulated.
# zip packs the release and unzip reads it back in a test; xvfb, xdotool
# and ImageMagick serve the live window's test (a virtual display, clicks
# and keys, screenshots) and the animations of the scenarios; strace holds
# wine-run's relay from running after each read in a test; python3 reads
# the --json files strictly.
for pkg in cmake ninja-build g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 wine64 \
           wine32-preloader:i386 libgcc-s1:i386 fonts-liberation qemu-user-static \
           zip unzip xvfb xdotool imagemagick strace python3; do
  have "$pkg" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >/dev/null
fi

# Wine for 32-bit Windows is itself a 32-bit Linux program. Where the kernel
# runs no 32-bit code (some virtual machines), run it through QEMU's user
# mode emulator instead, registered for 32-bit x86 executables.
here=${0%/*}; [ "$here" = "$0" ] && here=.
if [ "$(bash "$here/emulator.sh" kind)" = none ]; then
  echo "setup: running 32-bit x86 programs through qemu-i386-static"
  bash "$here/emulator.sh" register
fi
/usr/lib/wine/wine --version >/dev/null
