#!/usr/bin/env bash
# The organisers' Debian package: made by cpack from the build, accepted by
# lintian without errors, installed with dpkg -i (which needs root, as a
# package does), its kvaro-check and kvaro-robot found on the PATH and its kvaro-score
# scoring the installed sample, then removed without a trace.
#   debian_package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "$(id -u)" -eq 0 ] || { echo "dpkg -i needs root: run the tests as root, as CI does"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }

(cd "$build" && cpack -B "$work" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/kvaro-tools_*.deb)
# Only Linux programs: no Windows file in the package.
if dpkg-deb -c "$deb" | grep -q -i -E '\.(exe|dll)$'; then fail "the Debian package holds Windows files"; fi
lintian --no-tag-display-limit "$deb" > "$work/lintian.txt" 2>&1 || true
if grep -q '^E:' "$work/lintian.txt"; then fail "lintian finds errors:"; grep '^E:' "$work/lintian.txt"; fi

dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
(cd "$work" && env -i PATH=/usr/local/bin:/usr/bin:/bin kvaro-check --help | grep -q '^usage: kvaro-check') ||
  fail "kvaro-check --help does not run from the PATH"
(cd "$work" && env -i PATH=/usr/local/bin:/usr/bin:/bin kvaro-robot --help | grep -q '^usage: kvaro-robot') ||
  fail "kvaro-robot --help does not run from the PATH"
(cd "$work" && kvaro-score /usr/share/doc/kvaro-tools/examples/sample.adi | grep -q '^Score: ') ||
  fail "the installed kvaro-score does not score the installed sample"
printf 'START-OF-LOG: 2.0\nCALLSIGN: SV1ABC\nCATEGORY: SOABCW\nEND-OF-LOG:\n' > "$work/own.log"
kvaro-check --lint --categories /usr/share/doc/kvaro-tools/examples/categories.txt "$work/own.log" \
  > /dev/null || fail "the installed kvaro-check does not take the installed categories"
files=$(dpkg -L kvaro-tools | grep -v -E '^/\.$|^/usr(/bin|/share|/share/doc)?$')
dpkg -r kvaro-tools > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r failed"; }
for f in $files; do [ ! -e "$f" ] || fail "left after removal: $f"; done

[ $status -eq 0 ] && echo "the Debian package installs, runs and goes: $(basename "$deb"), $(grep -c '^W:' "$work/lintian.txt") lintian warnings"
exit $status
