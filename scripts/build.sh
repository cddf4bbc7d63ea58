#!/usr/bin/env bash
# Configures (the native preset) and builds everything: the native core, its
# tests and KVARO.dll with the host emulator, cross-compiled. Build tree:
# build/ (or $KVARO_BUILD). Further arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARO_BUILD:-$root/build}
cmake -S "$root" --preset native -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
