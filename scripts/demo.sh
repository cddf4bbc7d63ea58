#!/usr/bin/env bash
# The main job on the bundled sample: installs what is missing (as root),
# builds everything, and scores examples/sample.adi as an export run, first
# through the native library, then through the real KVARO.dll under Wine.
# Prints the summary and the name of the Cabrillo file each wrote, and
# whether both agree byte for byte. When the DLL path cannot run, one line
# says why and the exit status is 1. Between the two, it writes the sample's
# operator's report, and the log checker checks a generated contest of 300
# logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KVARO_BUILD:-$root/build}
[ "$(id -u)" -eq 0 ] && bash "$root/scripts/setup.sh" >&2
bash "$root/scripts/build.sh" >&2

sample=$root/examples/sample.adi
score() {  # score WORK_DIR [--dll DLL]: an export run in an empty folder
  local work=$1
  shift
  (cd "$work" && "$build/kvaro-score" "$@" --dupes --export "$sample")
}

native=$build/demo/native dll=$build/demo/dll
rm -rf "$native" "$dll" && mkdir -p "$native" "$dll"
echo "== $sample, scored through the native library (files in $native)"
score "$native" | tee "$native/output"
report=$build/demo/report.html
"$build/kvaro-score" --report "$report" "$sample" >/dev/null
echo "== the operator's report of the sample, one page that works offline: $report"

contest=$build/demo/contest
echo "== kvaro-check on a generated contest of 300 logs (logs, truth and results in $contest)"
rm -rf "$contest"
python3 "$root/scripts/make_contest.py" --logs 300 --qsos 150 --seed 2023 "$contest"
{ read -r start; read -r end; } < "$contest/period.txt"
"$build/kvaro-check" --out "$contest/out" --start "$start" --end "$end" "$contest/logs"
python3 "$root/tests/checker/compare_truth.py" "$contest/truth.csv" "$contest/out/qsos.csv"

echo "== the same through KVARO.dll under Wine (files in $dll)"
cannot_run() {
  echo "== the DLL path cannot run: $*" >&2
  exit 1
}
export KVARO_WINEPREFIX=${KVARO_WINEPREFIX:-$build/wineprefix}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
(source "$root/tests/e2e/wine_env.sh" && need_wine) 2>"$log" || cannot_run "$(tail -n 1 "$log")"
bash "$root/tests/e2e/prepare_prefix.sh" 2>&1 | tee "$log" >&2 || cannot_run "$(tail -n 1 "$log")"
source "$root/tests/e2e/wine_env.sh"
score "$dll" --dll "$build/windows/KVARO.dll" > "$dll/output" 2>"$log" ||
  cannot_run "$(grep -v '^kvaro-score: warning' "$log" | tail -n 1)"
cat "$log" >&2
cat "$dll/output"

if cmp -s "$native/output" "$dll/output" && cmp -s "$native/DL1KV.cbr" "$dll/DL1KV.cbr"; then
  echo "== both paths printed the same summary and wrote the same Cabrillo file, byte for byte"
else
  echo "== the two paths differ" >&2
  diff "$native/output" "$dll/output" >&2 || true
  exit 1
fi
