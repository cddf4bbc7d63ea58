#!/usr/bin/env bash
# A generated contest checked against its truth: every line's status (and
# every busted call's correction) as injected, per kind of error, and
# checking symmetric. Options after SEED go to the generator (--out-of-time);
# the options the truth needs from kvaro-check (DIR/checker-options.txt, as
# --operating-time) are passed to it and to the comparison.
#   generated_contest.sh KVARO_CHECK LOGS QSOS SEED [GENERATOR OPTIONS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$1 logs=$2 qsos=$3 seed=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../../scripts/make_contest.py" --logs "$logs" --qsos "$qsos" --seed "$seed" "$@" "$work"
{ read -r start; read -r end; } < "$work/period.txt"
mapfile -t options < "$work/checker-options.txt"
"$check" --out "$work/out" --start "$start" --end "$end" "${options[@]}" "$work/logs"
for file in qsos.csv results.csv results.html errors.txt; do
  [ -s "$work/out/$file" ] || { echo "$file is missing"; exit 1; }
done
[ "$(ls "$work/out/ubn" | wc -l)" -eq "$logs" ] || { echo "not one report per entrant in ubn/"; exit 1; }
python3 "$here/compare_truth.py" "$work/truth.csv" "$work/out/qsos.csv" --min-found 98 --min-good 99.9 "${options[@]}"
