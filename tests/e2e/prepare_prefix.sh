#!/usr/bin/env bash
# Creates the tests' Wine prefix once: a 64-bit prefix whose user has a
# day-first short date format (dd.MM.yyyy), as a user in Greece or Germany
# would have it. A prefix made another way (32-bit, another locale) is made
# anew. On failure the last line says why.
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"
need_wine

# What the prefix was made for; a prefix with another mark is made anew.
mark="$WINEARCH $LC_ALL dd.MM.yyyy"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

make_prefix() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  local rc=0
  # wineboot runs natively in a 64-bit prefix; it starts a few 32-bit steps.
  timeout -k 10 "$wine_timeout" "$wine64" wineboot -i >"$log" 2>&1 || rc=$?
  /usr/lib/wine/wineserver -w
  if [ $rc -ne 0 ]; then
    echo "wineboot -i ended with status $rc"
    return 1
  fi
  [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] || { echo "the prefix has no 32-bit system"; return 1; }
  # With the server stopped the registry is a text file; setting the two
  # values there spares a Wine process each, which is slow under emulation.
  sed -i -e 's/^"sShortDate"=".*"$/"sShortDate"="dd.MM.yyyy"/' \
         -e 's/^"sTimeFormat"=".*"$/"sTimeFormat"="HH:mm:ss"/' "$WINEPREFIX/user.reg"
  grep -q '^"sShortDate"="dd.MM.yyyy"$' "$WINEPREFIX/user.reg" || { echo "the prefix has no short date format"; return 1; }
}

if [ "$(cat "$WINEPREFIX/.kvaro-ready" 2>/dev/null)" != "$mark" ]; then
  echo "creating the Wine prefix $WINEPREFIX ($(wine_machine); a few minutes under emulation)"
  start=$SECONDS
  if ! make_prefix; then
    # Under emulation qemu-i386 now and then dies of a fault of its own; that,
    # and only that, is worth one more try.
    emulator_fault "$log" || { cat "$log"; echo "cannot create the Wine prefix $WINEPREFIX" >&2; exit 1; }
    echo "emulator fault while creating the prefix; creating it again"
    make_prefix || { cat "$log"; echo "cannot create the Wine prefix $WINEPREFIX" >&2; exit 1; }
  fi
  echo "$mark" > "$WINEPREFIX/.kvaro-ready"
  echo "Wine prefix created in $((SECONDS - start)) s"
fi
echo "Wine prefix ready: $WINEPREFIX"
