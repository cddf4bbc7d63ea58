#!/usr/bin/env bash
# kvaro-check on generated contests of 75, 750 and 7,500 logs of about 733
# QSO lines each (7,500 logs make 5.5 million lines, as the largest DX
# contests receive): the time and the peak memory of the whole check, and
# how many of each injected fault it found against the generator's truth.
# The contests are generated once into build/bench/contests.
#   check_scale.sh [BUILD_DIR] [SIZES...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
sizes=("${@:-75 750 7500}")
sizes=(${sizes[*]})
for logs in "${sizes[@]}"; do
  contest=$build/bench/contests/$logs
  if [ ! -f "$contest/truth.csv" ]; then
    rm -rf "$contest"
    python3 "$root/scripts/make_contest.py" --logs "$logs" --qsos 810 --seed "$logs" "$contest"
  fi
  { read -r start; read -r end; } < "$contest/period.txt"
  rm -rf "$contest/out"
  /usr/bin/time -f "%e %M" -o "$contest/time" "$build/kvaro-check" --out "$contest/out" --start "$start" --end "$end" \
    "$contest/logs" > "$contest/summary"
  read -r seconds kilobytes < "$contest/time"
  lines=$(($(wc -l < "$contest/out/qsos.csv") - 1))
  echo "== $logs logs, $lines QSO lines: $seconds s, peak memory $((kilobytes / 1024)) MiB"
  python3 "$root/tests/checker/compare_truth.py" "$contest/truth.csv" "$contest/out/qsos.csv" --min-found 99 --min-good 99.9
done
