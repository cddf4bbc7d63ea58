#!/usr/bin/env bash
# Runs a session script through the host emulator against KVARO.dll under
# Wine, in a fresh current directory that has a Plugins folder, and compares
# what it printed and the files it left with the expected files, byte for
# byte. Pictures the session took (*.bmp) are kept as PNG files in
# $KVARO_ARTIFACTS for a person to look at. With --both-names the script runs
# twice in the one Wine process, through the plain and through the decorated
# export names, and each pass's output must be the expected output.
#   run_session.sh [--both-names] HOST DLL SCRIPT EXPECTED_OUTPUT [FILE=EXPECTED_FILE]...
set -euo pipefail
source "$(dirname "$0")/wine_env.sh"
need_wine

passes=()
if [ "$1" = --both-names ]; then
  passes=(plain decorated)
  shift
fi
host=$1 dll=$2 script=$3 expected=$4
shift 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/Plugins"
rc=0
(cd "$work" && run_wine_retrying "$work/output" "$work/errors" \
   "$wine32" "$host" --dll "$(winpath "$dll")" ${passes:+--both-names} run "$(winpath "$script")") || rc=$?
cat "$work/errors" >&2
[ $rc -eq 0 ] || echo "the host emulator exited with $rc"

status=$rc
compare_output() {  # compare_output OUTPUT WHAT
  if ! cmp -s "$1" "$expected"; then
    echo "$2 differs from $expected:"
    diff <(cat -A "$expected") <(cat -A "$1") || true
    status=1
  fi
}
if [ ${#passes[@]} -eq 0 ]; then
  compare_output "$work/output" "the output"
else
  # Each pass begins with a line "names plain" or "names decorated".
  awk -v dir="$work" '/^names (plain|decorated)$/ { file = dir "/pass-" $2; next } { print > file }' "$work/output"
  for pass in "${passes[@]}"; do
    compare_output "$work/pass-$pass" "the output of the pass through the $pass names"
  done
fi
for pair in "$@"; do
  file=${pair%%=*} want=${pair#*=}
  if ! cmp -s "$work/$file" "$want"; then
    echo "$file differs from $want:"
    diff <(cat -A "$want") <(cat -A "$work/$file" 2>&1) || true
    status=1
  fi
done
for picture in "$work"/*.bmp; do
  [ -e "$picture" ] || continue
  mkdir -p "${KVARO_ARTIFACTS:?}"
  png="$KVARO_ARTIFACTS/$(basename "$script" .txt)-$(basename "$picture" .bmp).png"
  convert "$picture" "$png" && echo "picture kept: $png"
done
[ $status -eq 0 ] && echo "output and files match"
exit $status
