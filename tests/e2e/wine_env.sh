# Sourced by the end-to-end scripts and the demo: the Wine prefix and the
# settings they share. Wine runs with its own prefix in the build tree, so
# tests never touch ~/.wine.
#
# The prefix is a 64-bit one: Wine's own programs (wineserver, wineboot,
# services, explorer, winedevice) are 64-bit there and run natively on every
# x86-64 machine, and only the 32-bit programs (the host emulator with
# KVARO.dll inside it) need 32-bit support, which a kernel without it gets
# from qemu-i386 (scripts/setup.sh registers it), at about a minute for each
# Wine process. So each test runs its whole session in one Wine process.
export WINEPREFIX="${KVARO_WINEPREFIX:?KVARO_WINEPREFIX is not set}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"  # no Mono or Gecko dialogs, no menu entries
# Wine rewrites the user's regional settings (the day-first date format among
# them) whenever it starts under another Unix locale than the last time, so
# every Wine run of the tests and of the demo sees this one.
export LC_ALL=C.UTF-8
unset LANGUAGE
wine32=/usr/lib/wine/wine      # Wine's loader for 32-bit Windows programs
wine64=/usr/lib/wine/wine64    # and for 64-bit ones: Wine's own machinery
# How long one Wine process may take before it counts as hung (seconds).
wine_timeout=${KVARO_WINE_TIMEOUT:-900}

# Whether 32-bit x86 programs (and so 32-bit Wine) run under qemu-i386.
wine_emulated() {
  [ -f /proc/sys/fs/binfmt_misc/qemu-i386 ] && grep -q '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386
}

# How this machine runs 32-bit programs, for the test report.
wine_machine() {
  if wine_emulated; then echo "32-bit programs under qemu-i386"; else echo "32-bit programs native"; fi
}

# Stops the script with one line that says why Wine cannot run here. A test
# that cannot run has failed: it never reports itself skipped.
wine_unavailable() {
  echo "Wine cannot run here: $*" >&2
  exit 1
}

need_wine() {
  local p
  for p in "$wine32" "$wine64" /usr/lib/wine/wineserver; do
    [ -x "$p" ] || wine_unavailable "$p is missing; run scripts/setup.sh as root (it installs wine32 and wine64)"
  done
  "$wine32" --version >/dev/null 2>&1 ||
    wine_unavailable "32-bit programs do not start on this machine; run scripts/setup.sh as root (it registers qemu-i386 where the kernel cannot run them)"
  if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null 2>&1 || wine_unavailable "no X display and no xvfb-run; run scripts/setup.sh as root"
  fi
}

# A Unix path as Wine's Z: drive names it.
winpath() {
  local p
  p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# Runs a command that starts Wine on the X display, or on a fresh Xvfb, and
# ends it and every Wine process of the prefix when it takes longer than
# $wine_timeout seconds.
run_with_display() {
  local rc=0
  if [ -n "${DISPLAY:-}" ]; then
    timeout -k 10 "$wine_timeout" "$@" || rc=$?
  else
    timeout -k 10 "$wine_timeout" xvfb-run -a -s "-screen 0 1024x768x24" "$@" || rc=$?
  fi
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    echo "Wine did not finish within $wine_timeout s: $*" >&2
    /usr/lib/wine/wineserver -k 2>/dev/null || true
  fi
  return $rc
}

# Whether an error output shows that qemu-i386, not the program, failed.
emulator_fault() {
  grep -q -E '^qemu(-i386(-static)?)?: ' "$1"
}

# Runs a command that starts Wine (run_with_display) with the output to OUT
# and the errors to ERR. Under qemu-i386 emulation the emulator itself now and
# then dies of a fault; such a run, and only such a run, is tried once more.
# Returns the command's exit status.
#   run_wine_retrying OUT ERR COMMAND ARGS...
run_wine_retrying() {
  local out=$1 err=$2 attempt rc
  shift 2
  for attempt in 1 2; do
    rc=0
    run_with_display "$@" > "$out" 2> "$err" || rc=$?
    [ $rc -ne 0 ] && [ $attempt -eq 1 ] && emulator_fault "$err" || break
    echo "emulator fault, running again:" >&2
    cat "$err" >&2
  done
  return $rc
}
