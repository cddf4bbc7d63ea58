#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine.
# Run as root. Safe to run again: what is already there is skipped quickly.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev g++-mingw-w64-i686 binutils-mingw-w64-i686
          g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis lintian
          wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick qemu-user-static
          hamradio-files python3 nodejs clang clang-format libclang-rt-14-dev chromium
          libsqlite3-dev libssl-dev libcpp-httplib-dev pkg-config chromium-driver python3-selenium)
# Debian's nodejs comes without npm; NodeSource's holds it.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "setup: installed ${missing[*]}"
fi

# Wine for 32-bit Windows programs is itself a 32-bit Linux program. A kernel
# built without 32-bit support cannot start it; there it runs in user-mode
# emulation, registered as the loader of 32-bit x86 executables.
if ! /lib/ld-linux.so.2 --help >/dev/null 2>&1; then
  bash "$(dirname "$0")/emulate_i386.sh" on >/dev/null
  /lib/ld-linux.so.2 --help >/dev/null 2>&1 || { echo "setup: cannot run 32-bit x86 programs" >&2; exit 1; }
  echo "setup: 32-bit x86 programs run under qemu-i386"
fi
# The ADIF parser that the scorer's reader is checked against, from the npm
# registry, at the version the lock file names.
crosscheck="$(cd "$(dirname "$0")/.." && pwd)/tests/adif_crosscheck"
if [ ! -d "$crosscheck/node_modules/adif-parser-ts" ]; then
  (cd "$crosscheck" && npm ci --no-audit --no-fund --silent)
  echo "setup: installed adif-parser-ts"
fi
echo "setup: ready"
