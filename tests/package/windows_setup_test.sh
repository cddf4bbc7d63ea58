#!/usr/bin/env bash
# The operator's setup program in a fresh 64-bit Wine prefix with a host
# logger's folder, as an operator on Windows would use it:
#  1. a picture of its program-folder page, then a silent install;
#  2. the host emulator loads <host>\Plugins\KVARO.dll from there and runs the
#     export session, whose output and files match the expected ones;
#  3. the installed kvaro-score.exe scores the sample in a folder with a Greek
#     name and blanks: the same summary, Cabrillo file (byte for byte) and
#     report as the native scorer, and through the installed DLL with --dll
#     the same summary again; kvaro-check.exe checks a small generated
#     contest with the same qsos.csv as the native checker; every program
#     carries its version;
#  4. a second install over the first keeps an edited Plugins\KVARO.ini;
#  5. uninstalling removes every installed file and registry key and leaves
#     the operator's files byte for byte.
# The portable ZIP must hold the same files as the setup program, and
# Windows programs only.
#   windows_setup_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source_dir=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# A prefix of its own, made anew: the test installs into a fresh one.
export KVARO_WINEPREFIX=$build/wineprefix-setup
source "$source_dir/tests/e2e/wine_env.sh"
need_wine
setup=$(ls "$build"/KVARO-*-setup.exe)
work=$(mktemp -d)
trap 'rm -rf "$work"; /usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$WINEPREFIX"
"$source_dir/tests/e2e/prepare_prefix.sh" | tail -1
drive=$WINEPREFIX/drive_c
host="$drive/Host Logger" program="$drive/Program Files/KVARO"
mkdir -p "$host"
cp "$setup" "$drive/setup.exe"

# Runs a Windows command line as an administrator types it at the prompt,
# through a batch file, so that no shell quotes it again. The display stays
# up until every process of the prefix has ended, those the command started
# and left running included (the uninstaller goes on as a copy of itself in
# a temporary folder after the command returns); run_with_display bounds
# the wait.
run_batch() {  # run_batch NAME LINE
  printf '%s\r\n' "$2" > "$drive/$1.bat"
  run_wine_retrying "$work/$1.out" "$work/$1.err" \
    bash -c '"$1" cmd /c "$2"; /usr/lib/wine/wineserver -w' - "$wine64" "C:\\$1.bat" ||
    fail "$1: the command or what it started did not end: $2 ($(cat "$work/$1.err"))"
}

# 1. The program-folder page, pictured under Xvfb, then the silent install.
# The picture is taken once the window is there and two screens in a row
# are the same (the page has been drawn), within 120 s; the message names
# what did not come.
picture() {
  "$wine64" 'C:\setup.exe' &
  local setup_pid=$! shot= deadline=$((SECONDS + 120)) previous=
  while [ $SECONDS -lt $deadline ] && [ -z "$shot" ]; do
    sleep 0.5
    xwininfo -root -tree 2>/dev/null | grep -q 'KVARO .* Setup' || continue
    import -window root "$work/screen.png" || continue
    local now
    now=$(md5sum < "$work/screen.png")
    [ "$now" = "$previous" ] && convert "$work/screen.png" -trim "$work/page.png" && shot=1
    previous=$now
  done
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  wait "$setup_pid" 2>/dev/null || true
  [ -n "$shot" ] || echo "no settled picture of the setup program's window within 120 s" >&2
  [ -n "$shot" ]
}
# The function goes along as text: xvfb-run, a POSIX shell script, drops
# exported bash functions from the environment.
export work wine64
if run_with_display bash -c "$(declare -f picture); picture"; then
  mkdir -p "${KVARO_ARTIFACTS:?}"
  cp "$work/page.png" "$KVARO_ARTIFACTS/setup-folder-page.png"
  echo "picture kept: $KVARO_ARTIFACTS/setup-folder-page.png"
else
  fail "the setup program's window did not appear"
fi
/usr/lib/wine/wineserver -w

install_line='C:\setup.exe /S /HOST="C:\Host Logger" /D=C:\Program Files\KVARO'
run_batch install "$install_line"
installed=(kvaro-score.exe kvaro-check.exe kvaro-host.exe KVARO.dll cty.dat MASTER.SCP
           README-operator.md sample.adi uninstall.exe)
for f in "${installed[@]}"; do [ -s "$program/$f" ] || fail "not installed: $f"; done
cmp -s "$host/Plugins/KVARO.dll" "$build/windows/KVARO.dll" || fail "Plugins\\KVARO.dll is not the built DLL"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/KVARO"
for f in "KVARO operator's guide.lnk" "KVARO program folder.lnk" "Uninstall KVARO.lnk"; do
  [ -s "$menu/$f" ] || fail "no Start-menu entry: $f"
done
registry() { "$wine64" reg query "$1" /reg:64 2>/dev/null | tr -d '\r'; }
registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVARO' | grep -q UninstallString ||
  fail "no uninstaller registered with Windows"

# 2. The export session through the installed plug-in.
(cd "$host" && run_wine_retrying "$work/session.out" "$work/session.err" "$wine32" \
   'C:\Program Files\KVARO\kvaro-host.exe' --dll 'C:\Host Logger\Plugins\KVARO.dll' \
   run "$(winpath "$source_dir/tests/sessions/export_run.txt")") || fail "the host emulator failed: $(cat "$work/session.err")"
cmp -s "$work/session.out" "$source_dir/tests/e2e/expected/export_run.out" || fail "the session's output differs"
golden=$source_dir/tests/golden
for pair in Plugins/KVARO.ini=export_run.ini SV1ABC_P.cbr=export_run.cbr cabrillo.ini=export_run.cabrillo.ini; do
  cmp -s "$host/${pair%%=*}" "$golden/${pair#*=}" || fail "${pair%%=*} differs from the golden file"
done

# 3. The installed tools, from a folder with a Greek name and blanks.
greek="$drive/users/Νίκος Παπαδόπουλος/contest logs"
mkdir -p "$greek" "$work/native"
cp "$source_dir/examples/sample.adi" "$greek/"
cp "$source_dir/examples/sample.adi" "$work/native/"
(cd "$work/native" && "$build/kvaro-score" --export --report report.html sample.adi > summary.txt)
(cd "$greek" && run_wine_retrying "$work/score.out" "$work/score.err" "$wine64" \
   'C:\Program Files\KVARO\kvaro-score.exe' --export --report report.html \
   'C:\users\Νίκος Παπαδόπουλος\contest logs\sample.adi') || fail "kvaro-score.exe failed: $(cat "$work/score.err")"
cmp -s "$work/score.out" "$work/native/summary.txt" || fail "kvaro-score.exe printed another summary"
for f in DL1KV.cbr cabrillo.ini Plugins/KVARO.ini; do
  cmp -s "$greek/$f" "$work/native/$f" || fail "kvaro-score.exe wrote another $f"
done
# The report's figures: the page's data, without the log's own path.
figures() { [ -s "$1" ] && grep -v -i 'sample.adi' "$1"; }
cmp -s <(figures "$greek/report.html") <(figures "$work/native/report.html") ||
  fail "the report's figures differ from the native report's"

(cd "$greek" && run_wine_retrying "$work/dll.out" "$work/dll.err" "$wine64" \
   'C:\Program Files\KVARO\kvaro-score.exe' --dll 'C:\Program Files\KVARO\KVARO.dll' sample.adi) ||
  fail "kvaro-score.exe --dll failed: $(cat "$work/dll.err")"
(cd "$work/native" && "$build/kvaro-score" sample.adi > plain.txt)
cmp -s "$work/dll.out" "$work/native/plain.txt" || fail "kvaro-score.exe --dll printed another summary"
for f in kvaro-score.exe kvaro-check.exe kvaro-host.exe KVARO.dll; do
  python3 - "$program/$f" "$(basename "$setup" -setup.exe)" <<'PY' || fail "$f carries no version"
import sys
data = open(sys.argv[1], "rb").read()
version = sys.argv[2].split("-", 1)[1]
sys.exit(0 if "FileVersion".encode("utf-16-le") in data and version.encode("utf-16-le") in data else 1)
PY
done
python3 - "$build/$(basename "$setup" -setup.exe)-windows.zip" "${installed[@]}" <<'PY' || fail "the ZIP does not hold the installed files"
import sys, zipfile
names = {n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.split("/", 1)[1]}
expected = set(sys.argv[2:]) - {"uninstall.exe"}
sys.exit(0 if names == expected else print(sorted(names ^ expected)) or 1)
PY

python3 "$source_dir/scripts/make_contest.py" --logs 20 --qsos 80 --seed 19 "$greek/contest" > /dev/null
{ read -r start; read -r end; } < "$greek/contest/period.txt"
(cd "$greek/contest" && "$build/kvaro-check" --out "$work/native-check" --start "$start" --end "$end" logs > /dev/null)
(cd "$greek/contest" && run_wine_retrying "$work/check.out" "$work/check.err" "$wine64" \
   'C:\Program Files\KVARO\kvaro-check.exe' --out out --start "$start" --end "$end" logs) ||
  fail "kvaro-check.exe failed: $(cat "$work/check.err")"
cmp -s "$greek/contest/out/qsos.csv" "$work/native-check/qsos.csv" || fail "kvaro-check.exe wrote another qsos.csv"

# 4. A second install keeps the operator's settings.
printf '; the operator was here\r\n' >> "$host/Plugins/KVARO.ini"
mkdir -p "$work/kept"
for f in Plugins/KVARO.ini cabrillo.ini SV1ABC_P.cbr; do cp "$host/$f" "$work/kept/$(basename "$f")"; done
run_batch reinstall "$install_line"
cmp -s "$host/Plugins/KVARO.ini" "$work/kept/KVARO.ini" || fail "installing again changed Plugins\\KVARO.ini"

# 5. Uninstalling removes what setup installed, and only that.
run_batch uninstall '"C:\Program Files\KVARO\uninstall.exe" /S'
for f in "${installed[@]}"; do [ ! -e "$program/$f" ] || fail "left after uninstalling: $f"; done
[ ! -e "$host/Plugins/KVARO.dll" ] || fail "left after uninstalling: Plugins\\KVARO.dll"
[ ! -e "$program" ] || fail "the program folder is left after uninstalling"
[ ! -e "$menu" ] || fail "the Start-menu entries are left after uninstalling"
for f in Plugins/KVARO.ini cabrillo.ini SV1ABC_P.cbr; do
  cmp -s "$host/$f" "$work/kept/$(basename "$f")" || fail "uninstalling changed or removed $f"
done
registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVARO' | grep -q UninstallString &&
  fail "the uninstaller is still registered"

[ $status -eq 0 ] && echo "setup, tools and uninstall as expected"
exit $status
