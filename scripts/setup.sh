#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine.
# Run as root. Safe to run again: what is already there is skipped quickly.
# Says one line per step; the package manager's own output goes to a log
# (build/setup.log, or $KVARO_SETUP_LOG), shown only when a step fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=${KVARO_SETUP_LOG:-$root/build/setup.log}
mkdir -p "$(dirname "$log")"
: > "$log"

# step "WHAT IT DOES" COMMAND...: one line, the command's output in the log.
step() {
  local what=$1
  shift
  if ! "$@" >> "$log" 2>&1; then
    echo "setup: FAILED: $what; the log follows ($log):" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
  echo "setup: $what"
}

# What each group of packages is for.
declare -A groups=(
  [the C++ build and its tests]="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev"
  [KVARO.dll and the Windows tools, cross-compiled]="g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64"
  [the packages: the Windows setup program, the Debian package checked]="nsis lintian"
  [Wine with a virtual display for the end-to-end tests]="wine wine32:i386 wine64 xvfb xauth x11-utils imagemagick qemu-user-static"
  [the country file and the super-check-partial list]="hamradio-files"
  [the robot: SQLite, the HTTP server, mail, JSON]="libsqlite3-dev libssl-dev libcpp-httplib-dev libmicrohttpd-dev libgmime-3.0-dev nlohmann-json3-dev"
  [the browser tests and the generators]="python3 nodejs chromium chromium-driver python3-selenium"
  [load beside the tests, for the test command under load]="stress-ng"
)
# Debian's nodejs comes without npm; NodeSource's holds it.
command -v npm >/dev/null 2>&1 || groups[the browser tests and the generators]+=" npm"

missing=() wanted=()
for what in "${!groups[@]}"; do
  for p in ${groups[$what]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || {
      missing+=("$p")
      [[ " ${wanted[*]} " == *" $what "* ]] || wanted+=("$what")
    }
  done
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    step "32-bit packages allowed (dpkg --add-architecture i386), for Wine's 32-bit half" \
      dpkg --add-architecture i386
  fi
  step "package lists updated (apt-get update)" apt-get update -q
  step "installed ${#missing[@]} packages for $(IFS=';'; echo "${wanted[*]}" | sed 's/;/, /g')" \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: every package is installed"
fi

# Wine for 32-bit Windows programs is itself a 32-bit Linux program. A kernel
# built without 32-bit support cannot start it; there it runs in user-mode
# emulation, registered as the loader of 32-bit x86 executables.
if ! /lib/ld-linux.so.2 --help >/dev/null 2>&1; then
  step "32-bit x86 programs run under qemu-i386 (this kernel cannot run them)" \
    bash "$root/scripts/emulate_i386.sh" on
  /lib/ld-linux.so.2 --help >/dev/null 2>&1 || { echo "setup: cannot run 32-bit x86 programs" >&2; exit 1; }
fi
# The ADIF parser that the scorer's reader is checked against, from the npm
# registry, at the version the lock file names.
crosscheck="$root/tests/adif_crosscheck"
if [ ! -d "$crosscheck/node_modules/adif-parser-ts" ]; then
  step "adif-parser-ts installed from npm, to check the ADIF reader against" \
    bash -c 'cd "$1" && npm ci --no-audit --no-fund --silent' - "$crosscheck"
fi
echo "setup: ready"
