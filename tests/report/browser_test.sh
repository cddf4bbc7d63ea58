#!/usr/bin/env bash
# The operator's report in a real browser: headless Chromium opens the page
# made from a log, its pictures at 1280 px and at a phone's width are kept,
# and the page's own content, after its script ran, must hold the numbers
# of the plug-in's summary, with no script error.
#   browser_test.sh KVARO_SCORE LOG ARTIFACTS_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
score=$1 log=$2 artifacts=$3
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "chromium is missing; run scripts/setup.sh as root (it installs Debian's chromium)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"
"$score" --report "$work/report.html" "$log" > "$work/score.out"
flags=(--headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars "--user-data-dir=$work/profile")
timeout 120 "$chromium" "${flags[@]}" --window-size=1280,4000 --enable-logging=stderr --v=0 \
  --virtual-time-budget=5000 --dump-dom "file://$work/report.html" > "$work/dom.html" 2> "$work/console.log"
for shot in "1280,4000 report-1280" "390,5200 report-phone"; do
  timeout 120 "$chromium" "${flags[@]}" --window-size="${shot% *}" --virtual-time-budget=5000 \
    --screenshot="$artifacts/${shot#* }.png" "file://$work/report.html" 2>/dev/null
  echo "picture kept: $artifacts/${shot#* }.png"
done
if grep -E "Uncaught|CONSOLE.*[Ee]rror" "$work/console.log"; then
  echo "the page logged errors (above)"
  exit 1
fi
python3 "$here/check_page.py" "$work/dom.html" "$work/score.out"
