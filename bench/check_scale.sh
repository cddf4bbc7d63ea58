#!/usr/bin/env bash
# kvaro-check on generated contests of 75, 750 and 7,500 logs of about 735
# QSO lines each (7,500 logs make 5.5 million lines, as the largest DX
# contests receive), with every rule switched on: the super-check-partial
# list, the operating time of the TIME categories, a penalty, and the
# committee's files (every log received before the deadline; lists of good
# and bad calls, incomplete, do-not-check and disqualified logs that name no
# entrant, so that the generator's truth still holds). Beside each run, its
# floor in the same run: check_floor reading the same files on every core
# and splitting every line into fields, keeping every text. Prints the time
# and peak memory of both, and how many of each injected fault the check
# found against the generator's truth; at 7,500 logs three runs, one after
# the other, with their median. The contests are generated once into
# build/bench/contests.
#   check_scale.sh [BUILD_DIR] [SIZES...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
sizes=("${@:-75 750 7500}")
sizes=(${sizes[*]})
for logs in "${sizes[@]}"; do
  contest=$build/bench/contests/$logs
  if [ ! -f "$contest/truth.csv" ] || [ ! -s "$contest/checker-options.txt" ]; then
    rm -rf "$contest"
    python3 "$root/scripts/make_contest.py" --logs "$logs" --qsos 875 --seed "$logs" --out-of-time "$contest"
  fi
  { read -r start; read -r end; } < "$contest/period.txt"
  committee=$contest/committee
  mkdir -p "$committee"
  for list in good-calls bad-calls incomplete do-not-check disqualified; do
    echo "# none" > "$committee/$list.txt"
  done
  awk -F, 'NR > 1 && !seen[$1]++ { printf "%s,2023-06-20 %02d00\n", $1, NR % 24 }' \
    "$contest/truth.csv" > "$committee/received.csv"
  # Both runs begin with the files on the disk and in the page cache: a
  # contest just generated is still being written back.
  sync
  runs=1
  [ "$logs" -ge 7500 ] && runs=3
  times=() floors=()
  for ((run = 0; run < runs; run++)); do
    /usr/bin/time -f "%e %M" -o "$contest/floor-time" "$build/bench/check_floor" "$contest/logs" > /dev/null
    rm -rf "$contest/out"
    # shellcheck disable=SC2046
    /usr/bin/time -f "%e %M" -o "$contest/time" "$build/kvaro-check" --out "$contest/out" \
      --start "$start" --end "$end" $(cat "$contest/checker-options.txt") --penalty 1 \
      --good-calls "$committee/good-calls.txt" --bad-calls "$committee/bad-calls.txt" \
      --incomplete "$committee/incomplete.txt" --do-not-check "$committee/do-not-check.txt" \
      --disqualified "$committee/disqualified.txt" \
      --received "$committee/received.csv" --deadline "2023-07-01 0000" \
      "$contest/logs" > "$contest/summary"
    read -r s k < "$contest/time"
    read -r fs fk < "$contest/floor-time"
    times+=("$s $k") floors+=("$fs $fk")
  done
  # The median run by time, and the others' times.
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  read -r seconds kilobytes <<< "$median"
  read -r floorSeconds floorKilobytes <<< "$(printf '%s\n' "${floors[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
  all=$(printf '%s\n' "${times[@]}" | cut -d' ' -f1 | sort -n | paste -sd' ')
  lines=$(($(wc -l < "$contest/out/qsos.csv") - 1))
  perLine=$(awk -v s="$seconds" -v n="$lines" 'BEGIN { printf "%.2f", s * 1e6 / n }')
  echo "== $logs logs, $lines QSO lines: $seconds s (floor $floorSeconds s; runs: $all s), $perLine µs a line;" \
    "peak memory $((kilobytes / 1024)) MiB (floor $((floorKilobytes / 1024)) MiB)"
  python3 "$root/tests/checker/compare_truth.py" "$contest/truth.csv" "$contest/out/qsos.csv" \
    --min-found 98 --min-good 99.9 --operating-time
done
