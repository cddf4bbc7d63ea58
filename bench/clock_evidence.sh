#!/usr/bin/env bash
# How many agreeing clear matches a log's clock needs before kvaro-check
# moves it (--clock-matches N): generated contests with many casual logs of
# two or three QSOs, half of them with a clock minutes off, and stations
# that met twice on a band and each logged one meeting (chance matches an
# hour apart), checked with N from 1 to 5. For each N: how many logs'
# clocks moved (the small logs apart), and the rates the truth gives for
# the casual logs' lines, the met-twice NILs, the good and the NIL lines.
#   clock_evidence.sh [BUILD_DIR] [SEEDS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
seeds=("${@:-11 12}")
seeds=(${seeds[*]})
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seed in "${seeds[@]}"; do
  contest=$work/$seed
  python3 "$root/scripts/make_contest.py" --logs 300 --qsos 120 --seed "$seed" --casual-offsets "$contest"
  { read -r start; read -r end; } < "$contest/period.txt"
  for n in 1 2 3 4 5; do
    rm -rf "$contest/out"
    "$build/kvaro-check" --out "$contest/out" --start "$start" --end "$end" --clock-matches "$n" \
      "$contest/logs" > /dev/null
    # Clocks moved: all, and of the small logs (four QSO lines or fewer).
    read -r moved small < <(python3 - "$contest" <<'PY'
import collections, glob, re, sys
d = sys.argv[1]
lines = collections.Counter(l.split(",", 1)[0] for l in open(d + "/truth.csv").readlines()[1:])
moved = small = 0
for f in glob.glob(d + "/out/ubn/*.txt"):
    text = open(f).read()
    call = re.search(r"Log check of (\S+)", text).group(1)
    if int(re.search(r"Clock offset against the other logs: (-?\d+)", text).group(1)):
        moved += 1
        small += lines[call] <= 4
print(moved, small)
PY
)
    rates=$(python3 "$root/tests/checker/compare_truth.py" "$contest/truth.csv" "$contest/out/qsos.csv" |
      awk '$1 == "casual" || $1 == "met-again-nil" || ($1 == "good" && NF == 5) || ($1 == "nil" && NF == 4) {
             printf "%s %s  ", $1, $NF }')
    echo "seed $seed, --clock-matches $n: clocks moved $moved (of small logs $small); $rates"
  done
done
