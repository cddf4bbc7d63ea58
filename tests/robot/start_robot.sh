# Sourced by the browser tests: starts kvaro-robot on a free port of the
# loopback and waits, within 15 s, for the line that names its address.
#   start_robot WORK ROBOT ARGS...   sets robot_pid and url, or says why and exits 1
start_robot() {
  local work=$1 exe=$2
  shift 2
  "$exe" --listen 127.0.0.1:0 "$@" > "$work/robot.out" 2> "$work/robot.err" &
  robot_pid=$!
  url=
  for _ in $(seq 150); do
    url=$(sed -n 's|^kvaro-robot: serving \(http://[^ ]*/\) .*|\1|p' "$work/robot.out")
    [ -n "$url" ] && return 0
    kill -0 "$robot_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the robot did not start serving:"
  cat "$work/robot.out" "$work/robot.err"
  exit 1
}
