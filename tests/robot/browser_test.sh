#!/usr/bin/env bash
# The log-submission robot in a real browser: a robot is started on a free
# port with a committee member, a few logs of a made-up contest go in by
# plain HTTP, and headless Chromium (driven by Selenium) then sends the
# sample's Cabrillo log through the upload form, reads its receipt, finds it
# among the logs received, logs in as the committee, runs the check,
# publishes it and opens the published results. Pictures of the upload
# form, the receipt and the committee's page are kept; no page may log a
# console error (a script the robot's policy blocks is one).
#   browser_test.sh KVARO_ROBOT KVARO_SCORE SAMPLE_ADI ARTIFACTS_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 4 ] || { echo "usage: $0 KVARO_ROBOT KVARO_SCORE SAMPLE_ADI ARTIFACTS_DIR"; exit 2; }
robot=$(realpath "$1") score=$(realpath "$2") sample=$(realpath "$3") artifacts=$4
python=/usr/bin/python3  # Debian's python3-selenium lives in the system python
for need in /usr/bin/chromium /usr/bin/chromedriver; do
  [ -x "$need" ] || { echo "$need is missing; install Debian's chromium and chromium-driver"; exit 1; }
done
"$python" -c "import selenium" 2>/dev/null ||
  { echo "selenium is missing from $python; install Debian's python3-selenium"; exit 1; }

work=$(mktemp -d)
robot_pid=
trap '[ -z "$robot_pid" ] || { kill "$robot_pid" || true; wait "$robot_pid" || true; } 2>/dev/null
      rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# The sample's Cabrillo log, and a small contest whose period the robot takes.
(cd "$work" && timeout 60 "$score" --export "$sample" > "$work/export.out")
[ -s "$work/DL1KV.cbr" ] || { echo "kvaro-score --export wrote no DL1KV.cbr"; cat "$work/export.out"; exit 1; }
timeout 60 "$python" "$here/../../scripts/make_contest.py" --logs 6 --qsos 40 --seed 5 "$work/contest" > /dev/null
{ read -r first; read -r last; } < "$work/contest/period.txt"

hash=$(echo 'pw-for-test' | timeout 30 "$robot" --hash-password)
echo "chair:$hash" > "$work/pw"

source "$here/start_robot.sh"
start_robot "$work" "$robot" --data "$work/data" --start "$first" --end "$last" \
  --deadline "2030-01-01 0000" --passwords "$work/pw" --cty /usr/share/hamradio-files/cty.dat

logs=("$work"/contest/logs/*.log)
status=0
timeout -k 10 200 "$python" "$here/browser_test.py" --url "$url" --cbr "$work/DL1KV.cbr" \
  --password pw-for-test --artifacts "$artifacts" --profile "$work/profile" \
  "${logs[@]:0:3}" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the robot's errors:"
  cat "$work/robot.err"
fi
exit "$status"
