#!/usr/bin/env bash
# How this machine runs 32-bit x86 Linux programs, Wine's among them (Wine
# for 32-bit Windows is itself one): natively, where the kernel runs them,
# or through QEMU's user-mode emulator, registered with the kernel for
# them, where it does not (some virtual machines). Everything about Wine
# differs by that: several times slower emulated, and now and then noisy.
#
#   emulator.sh kind         prints "native" (the kernel runs them),
#                            "emulated" (QEMU is registered for them) or
#                            "none" (neither yet: scripts/setup.sh registers
#                            QEMU where it must)
#   emulator.sh register     runs them through qemu-i386-static from now
#                            on, even where the kernel could (to try the
#                            emulated way on a machine of the other kind)
#   emulator.sh unregister   no longer: the kernel runs them again, or
#                            nothing does
set -euo pipefail
misc=/proc/sys/fs/binfmt_misc
entry=$misc/qemu-i386
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"

registered() { [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ]; }

# A 32-bit x86 Linux program of 93 bytes that only exits: whether the
# kernel runs such programs itself.
runs_natively() {
  local probe status=0
  probe=$(mktemp)
  printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return $status
}

case "${1-}" in
  kind)
    if registered; then echo emulated
    elif runs_natively; then echo native
    else echo none
    fi
    ;;
  register)
    registered && exit 0
    [ -e "$misc/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$misc"
    [ -e "$entry" ] && echo -1 | $sudo tee "$entry" >/dev/null  # registered but disabled
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" | $sudo tee "$misc/register" >/dev/null
    ;;
  unregister)
    [ -e "$entry" ] && echo -1 | $sudo tee "$entry" >/dev/null
    exit 0
    ;;
  *)
    echo "usage: emulator.sh kind | register | unregister (see the top of $0)" >&2
    exit 2
    ;;
esac
