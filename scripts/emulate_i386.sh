#!/usr/bin/env bash
# Makes this machine run 32-bit x86 programs under qemu-i386, as a machine
# whose kernel cannot run them does, or undoes that: with the F flag the
# kernel hands every 32-bit x86 program to qemu-i386-static, before its own
# loader would take it. For trying the emulated sort of machine on a native
# one; as root, after scripts/setup.sh (which installs qemu-user-static).
#   emulate_i386.sh on|off|status
set -euo pipefail
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
case "${1:-status}" in
  on)
    [ -e "$binfmt/qemu-i386" ] ||
      printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
        > "$binfmt/register" ;;
  off) [ ! -e "$binfmt/qemu-i386" ] || echo -1 > "$binfmt/qemu-i386" ;;
  status) ;;
  *) echo "usage: $0 on|off|status" >&2; exit 1 ;;
esac
if [ -e "$binfmt/qemu-i386" ] && grep -q '^enabled' "$binfmt/qemu-i386"; then
  echo "32-bit x86 programs run under qemu-i386"
else
  echo "32-bit x86 programs run natively"
fi
