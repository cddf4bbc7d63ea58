#!/usr/bin/env bash
# One contest season on one machine: two operators export their logs
# through KVARO.dll in the host emulator under Wine (SV1AAA copies DL1BBB's
# call wrong once, and logs a QSO that DL1BBB did not); SV1AAA uploads
# through the robot's page, DL1BBB mails the log into the contest's
# Maildir; the committee checks, reads the bust on the review page, rules
# the other QSO good and publishes; each entrant opens the report with the
# receipt code and finds the ruling and the bust. Pictures of the review
# page and of an entrant's report are kept in ARTIFACTS_DIR.
#   season_test.sh KVARO_ROBOT KVARO_SCORE KVARO_DLL ARTIFACTS_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/wine_env.sh"
need_wine
[ $# -eq 4 ] || { echo "usage: $0 KVARO_ROBOT KVARO_SCORE KVARO_DLL ARTIFACTS_DIR"; exit 2; }
robot=$(realpath "$1") score=$(realpath "$2") dll=$(realpath "$3") artifacts=$4
python=/usr/bin/python3  # Debian's python3-selenium lives in the system python
mkdir -p "$artifacts"

work=$(mktemp -d)
robot_pid=
trap '[ -z "$robot_pid" ] || { kill "$robot_pid" || true; wait "$robot_pid" || true; } 2>/dev/null
      rm -rf "$work"' EXIT

# The operators' logs as their loggers keep them (ADIF), exported as the
# host logger does, through the real DLL.
record() {  # CALL DATE TIME FREQ BAND SENT RCVD OWN
  printf '<CALL:%d>%s <QSO_DATE:8>%s <TIME_ON:4>%s <FREQ:%d>%s <BAND:%d>%s <MODE:2>CW <RST_SENT:3>599 <RST_RCVD:3>599 <STX:%d:N>%s <SRX:%d:N>%s <STATION_CALLSIGN:%d>%s <EOR>\n' \
    ${#1} "$1" "$2" "$3" ${#4} "$4" ${#5} "$5" ${#6} "$6" ${#7} "$7" ${#8} "$8"
}
mkdir -p "$work/sv1aaa" "$work/dl1bbb"
{
  echo "SV1AAA's log <EOH>"
  record DL1BBB 20230617 1300 14.025 20m 1 1 SV1AAA
  record DL1BBD 20230617 1310 7.025 40m 2 2 SV1AAA   # DL1BBB's call copied wrong
  record DL1BBB 20230617 1320 21.025 15m 3 3 SV1AAA  # DL1BBB did not log this one
  record K1ZZ 20230617 1330 14.027 20m 4 17 SV1AAA
} > "$work/sv1aaa/sv1aaa.adi"
{
  echo "DL1BBB's log <EOH>"
  record SV1AAA 20230617 1300 14.025 20m 1 1 DL1BBB
  record SV1AAA 20230617 1310 7.025 40m 2 2 DL1BBB
  record JA1XYZ 20230617 1340 14.030 20m 3 41 DL1BBB
} > "$work/dl1bbb/dl1bbb.adi"
for who in sv1aaa dl1bbb; do
  call=$(echo "$who" | tr a-z A-Z)
  (cd "$work/$who" && run_wine_retrying out err "$score" --dll "$dll" --export --call "$call" \
     --name "Operator $call" "$who.adi") ||
    { echo "the export of $call through KVARO.dll failed:"; cat "$work/$who/out" "$work/$who/err"; exit 1; }
  [ -s "$work/$who/$call.cbr" ] || { echo "KVARO.dll wrote no $call.cbr"; cat "$work/$who/out"; exit 1; }
done

# The robot, with the contest's Maildir and a sendmail that keeps what it is
# given.
mkdir -p "$work/maildir/new" "$work/maildir/cur" "$work/maildir/tmp" "$work/sent"
cat > "$work/sendmail" <<SCRIPT
#!/bin/sh
n=\$(ls "$work/sent" | wc -l)
cat > "$work/sent/\$n.eml.part" && mv "$work/sent/\$n.eml.part" "$work/sent/\$n.eml"
SCRIPT
chmod 755 "$work/sendmail"
hash=$(echo 'pw-for-test' | timeout 30 "$robot" --hash-password)
echo "chair:$hash" > "$work/pw"
source "$here/../robot/start_robot.sh"
start_robot "$work" "$robot" --data "$work/data" --start "2023-06-17 1200" --end "2023-06-19 1159" \
  --deadline "2023-06-25 2359" --passwords "$work/pw" --cty /usr/share/hamradio-files/cty.dat \
  --maildir "$work/maildir" --mail-from logs@contest.example.org --sendmail "$work/sendmail" \
  --mail-seconds 1 --public-url https://logs.contest.example.org

status=0
timeout -k 10 300 "$python" "$here/season_test.py" --url "$url" --work "$work" \
  --password pw-for-test --artifacts "$artifacts" || status=$?
if [ "$status" -ne 0 ]; then
  echo "the robot's output and errors:"
  cat "$work/robot.out" "$work/robot.err"
fi
exit "$status"
