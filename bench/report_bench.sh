#!/usr/bin/env bash
# The operator's report of the benchmarks' 100,000-contact log: how long
# kvaro-score takes to score the log and write the page, beside the same
# job without the page, and how long the page takes to open in headless
# Chromium, as the page itself measures it (its script done) and as the
# whole browser run takes. Three runs each; the medians.
#   report_bench.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
log=$build/bench/logs/log-100000.adi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | sed -n 2p; }
seconds() { local s=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $s" | bc; }
plain=$(for i in 1 2 3; do seconds "$build/kvaro-score" "$log"; done | median)
page=$(for i in 1 2 3; do seconds "$build/kvaro-score" --report "$work/report.html" "$log"; done | median)
flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync "--user-data-dir=$work/profile" --virtual-time-budget=10000)
ready=() browser=()
for i in 1 2 3; do
  s=$(date +%s.%N)
  chromium "${flags[@]}" --dump-dom "file://$work/report.html" 2>/dev/null > "$work/dom.html"
  browser+=("$(echo "$(date +%s.%N) - $s" | bc)")
  ready+=("$(grep -o 'data-ready-ms="[0-9]*"' "$work/dom.html" | grep -o '[0-9]*')")
done
echo "100,000 contacts, page of $(($(stat -c %s "$work/report.html") / 1024 / 1024)) MiB"
echo "kvaro-score without the page: $plain s; with the page: $page s (goal: under 2 s)"
echo "page ready in the browser: $(printf '%s\n' "${ready[@]}" | median) ms after it began to load (goal: under 3 s);" \
     "the whole headless Chromium run, start and exit included: $(printf '%s\n' "${browser[@]}" | median) s"
