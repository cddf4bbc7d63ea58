#!/usr/bin/env python3
"""kvaro-robot under a burst of uploads: receipts per second and the latency
each client sees, beside the floor, in one run.

50 clients (threads) upload 1,000 generated Cabrillo logs of about 1,000 QSO
lines each to a robot started on a fresh data folder: all clients at once,
each its 20 logs one after the other, a connection per upload. Each upload is
a distinct callsign's log, so every receipt is a log read, scored and
inserted in its own committed transaction (WAL, synchronous=FULL). Every
answer must be 200 with outcome "new" and the SHA-256 of the bytes sent, and
/received.json must list 1,000 logs afterwards; anything else fails the run.

The floor: the same clients send the same bytes as the same number of
requests to the same server, in a form whose only field is `x`. The robot
reads the whole request and refuses it with 400 before looking at the log:
HTTP, the transfer and the form, without reading, scoring or committing.

Each client has an address of its own (127.R.F.K; Linux routes all of 127/8
to the loopback), so the robot's per-address upload limit (20 at once) holds
at its default.

Then the uploads again on a fresh robot while 200 slow clients (each from an
address of its own) hold connections open, each sending a header byte a
second and never a whole request: the robot's event-driven server holds them
without a worker, and ends each at its request deadline. Repeats the pair three times (each on a fresh robot and data
folder), prints every run (with the kernel's count of connections dropped
because the robot's listening queue was full) and the median and range, and
exits 1 if any answer was wrong (the goals are reported, not enforced).

    bench/robot_load.py [BUILD_DIR] [--runs N] [--clients N] [--per-client N]

The logs are generated once into BUILD_DIR/bench/robot/contest-1000 by
scripts/make_contest.py; the data folders are made under BUILD_DIR/bench/robot
and removed after each run.
"""
import argparse
import hashlib
import http.client
import json
import math
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CTY = "/usr/share/hamradio-files/cty.dat"
GOAL_RATE = 100.0  # receipts a second
GOAL_P99 = 0.250  # seconds
LOGS, QSOS, SEED = 1000, 1100, 1000  # about 990 QSO lines a log on average
BOUNDARY = "kvaro-bench-3c1f0e7a9b"
TIMEOUT = 60  # seconds a request may take before the run is failed


def form(field, filename, data):
    head = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"{field}\"; "
            f"filename=\"{filename}\"\r\nContent-Type: text/plain\r\n\r\n").encode()
    return head + data + f"\r\n--{BOUNDARY}--\r\n".encode()


def contest(build, logs=LOGS, qsos=QSOS, seed=SEED):
    """A generated contest's period and logs, made once into BUILD/bench/robot."""
    folder = os.path.join(build, "bench", "robot", f"contest-{logs}")
    if not os.path.exists(os.path.join(folder, "period.txt")):
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_contest.py"), "--logs",
                        str(logs), "--qsos", str(qsos), "--seed", str(seed), folder],
                       check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(folder, "period.txt")) as f:
        start, end = f.read().split("\n")[:2]
    logs = []
    for name in sorted(os.listdir(os.path.join(folder, "logs"))):
        with open(os.path.join(folder, "logs", name), "rb") as f:
            data = f.read()
        call = re.search(rb"^CALLSIGN:[ \t]*(\S+)", data, re.M).group(1).decode()
        logs.append({"call": call, "name": name, "data": data,
                     "sha256": hashlib.sha256(data).hexdigest(),
                     "qso_lines": data.count(b"\nQSO:")})
    return start, end, logs


class Robot:
    def __init__(self, exe, data, start, end, more=()):
        self.proc = subprocess.Popen(
            [exe, "--data", data, "--listen", "127.0.0.1:0", "--start", start, "--end", end,
             "--cty", CTY, *more], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self._first_line(15)
        if not line.startswith("kvaro-robot: serving http://"):
            self.stop()
            raise SystemExit(f"robot_load: the robot did not start: {line!r}")
        self.port = int(line.split("http://", 1)[1].split("/", 1)[0].rsplit(":", 1)[1])
        # Its record of each upload is read away as it comes: a full pipe
        # would stop the robot.
        threading.Thread(target=self.proc.stdout.read, daemon=True).start()

    def _first_line(self, seconds):
        result = [""]
        reader = threading.Thread(target=lambda: result.__setitem__(0, self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(seconds)
        return result[0]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def burst(port, bodies_per_client, address_of, check):
    """Every client sends its bodies one after the other, all clients at once;
    (wall seconds, [latency seconds], [failures])."""
    clients = len(bodies_per_client)
    ready = threading.Barrier(clients + 1)
    latencies, failures = [], []
    lock = threading.Lock()

    def client(k):
        mine = []
        ready.wait()
        for body, expect in bodies_per_client[k]:
            t0 = time.perf_counter()
            stage = "connecting"
            try:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT,
                                                  source_address=(address_of(k), 0))
                conn.connect()
                stage = "sending"
                conn.request("POST", "/upload", body=body, headers={
                    "Content-Type": f"multipart/form-data; boundary={BOUNDARY}",
                    "Accept": "application/json"})
                stage = "waiting for the answer"
                res = conn.getresponse()
                answer = res.read()
                conn.close()
                why = check(res.status, answer, expect)
            except (OSError, http.client.HTTPException, ValueError) as e:
                why = (f"{expect['call']}: {type(e).__name__} {stage}, "
                       f"{time.perf_counter() - t0:.3f} s after the start: {e}")
            mine.append(time.perf_counter() - t0)
            if why:
                with lock:
                    failures.append(f"{address_of(k)}: {why}")
        with lock:
            latencies.extend(mine)

    threads = [threading.Thread(target=client, args=(k,)) for k in range(clients)]
    for t in threads:
        t.start()
    ready.wait()
    t0 = time.perf_counter()
    for t in threads:
        t.join()
    return time.perf_counter() - t0, latencies, failures


class SlowClients:
    """`count` connections that send a header byte a second, never a whole
    request, each from 127.R.3.K; re-opened when the robot ends one."""

    def __init__(self, port, count, run):
        self.port, self.count, self.run = port, count, run
        self.stop_event = threading.Event()
        self.sockets = [self._open(k) for k in range(count)]
        self.reopened = 0
        self.thread = threading.Thread(target=self._trickle, daemon=True)
        self.thread.start()

    def _open(self, k):
        s = socket.socket()
        s.bind((f"127.{self.run}.3.{k + 1}", 0))
        s.settimeout(5)
        s.connect(("127.0.0.1", self.port))
        s.sendall(b"POST /upload HTTP/1.1\r\nHost: x\r\n")
        return s

    def _trickle(self):
        while not self.stop_event.wait(1):
            for k, s in enumerate(self.sockets):
                try:
                    s.send(b"X")
                except OSError:
                    s.close()
                    try:
                        self.sockets[k] = self._open(k)
                        self.reopened += 1
                    except OSError:
                        pass

    def stop(self):
        self.stop_event.set()
        self.thread.join(10)
        for s in self.sockets:
            s.close()


def check_receipt(status, answer, log):
    if status != 200:
        return f"{log['call']}: status {status}: {answer[:200]!r}"
    receipt = json.loads(answer)
    if receipt.get("sha256") != log["sha256"]:
        return f"{log['call']}: sha256 {receipt.get('sha256')} for {log['sha256']}"
    if receipt.get("outcome") != "new" or receipt.get("callsign") != log["call"]:
        return f"{log['call']}: receipt {receipt}"
    return None


def check_refused(status, answer, log):
    return None if status == 400 else f"{log['call']}: floor status {status}: {answer[:200]!r}"


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p * len(ordered)) - 1)]


def listen_overflows():
    """The kernel's count of connections dropped because a listening socket's
    queue was full, of the whole machine (Linux; None elsewhere)."""
    try:
        with open("/proc/net/netstat") as f:
            lines = [line.split() for line in f if line.startswith("TcpExt:")]
        return int(lines[1][lines[0].index("ListenOverflows")])
    except (OSError, ValueError, IndexError):
        return None


def cpu_seconds(pid=None):
    """User and system CPU seconds of the process `pid` (Linux), or of this one."""
    if pid is None:
        t = os.times()
        return t.user + t.system
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, ValueError, IndexError):
        return float("nan")


def active_logs(port):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=TIMEOUT)
    conn.request("GET", "/received.json")
    logs = json.loads(conn.getresponse().read())
    conn.close()
    return logs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--per-client", type=int, default=20)
    parser.add_argument("--slow", type=int, default=200, help="slow clients in the last burst")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "kvaro-robot")
    if not os.access(exe, os.X_OK):
        raise SystemExit(f"robot_load: no {exe}; build the target kvaro-robot first")
    if args.clients > 250 or args.per_client > 20 or args.clients * args.per_client > LOGS:
        raise SystemExit("robot_load: at most 250 clients, 20 uploads each, 1,000 uploads in all")
    start, end, logs = contest(build)
    uploads = args.clients * args.per_client
    chosen = logs[:uploads]
    mean_lines = sum(log["qso_lines"] for log in chosen) / uploads
    mean_bytes = sum(len(log["data"]) for log in chosen) / uploads
    # Client k sends logs k, k + clients, k + 2 clients, ...
    receipts = [[(form("log", log["name"], log["data"]), log) for log in chosen[k::args.clients]]
                for k in range(args.clients)]
    refusals = [[(form("x", log["name"], log["data"]), log) for log in chosen[k::args.clients]]
                for k in range(args.clients)]
    work = os.path.join(build, "bench", "robot")
    print(f"command: {' '.join([os.path.relpath(sys.argv[0])] + sys.argv[1:])}")
    print(f"{args.clients} clients, {uploads} uploads ({args.per_client} each), "
          f"{mean_lines:.0f} QSO lines and {mean_bytes / 1024:.0f} KiB a log on average; "
          f"data folders under {work}")

    rows = []
    failed = []
    for run in range(1, args.runs + 1):
        data = tempfile.mkdtemp(prefix="data-", dir=work)
        robot = None
        try:
            robot = Robot(exe, data, start, end)
            o0, r0, c0 = listen_overflows(), cpu_seconds(robot.proc.pid), cpu_seconds()
            floor = burst(robot.port, refusals, lambda k: f"127.{run}.1.{k + 1}", check_refused)
            o1, r1, c1 = listen_overflows(), cpu_seconds(robot.proc.pid), cpu_seconds()
            full = burst(robot.port, receipts, lambda k: f"127.{run}.2.{k + 1}", check_receipt)
            o2, r2, c2 = listen_overflows(), cpu_seconds(robot.proc.pid), cpu_seconds()
            active = active_logs(robot.port)
        finally:
            if robot:
                robot.stop()
            shutil.rmtree(data, ignore_errors=True)
        # The same uploads on a fresh robot among slow clients.
        data = tempfile.mkdtemp(prefix="data-", dir=work)
        robot = slow = None
        try:
            robot = Robot(exe, data, start, end)
            slow = SlowClients(robot.port, args.slow, run)
            time.sleep(1.5)
            held = burst(robot.port, receipts, lambda k: f"127.{run}.4.{k + 1}", check_receipt)
            active_slow = active_logs(robot.port)
        finally:
            if slow:
                slow.stop()
            if robot:
                robot.stop()
            shutil.rmtree(data, ignore_errors=True)
        failed += floor[2] + full[2] + held[2]
        for n in (len(active), len(active_slow)):
            if n != uploads:
                failed.append(f"run {run}: {n} logs received, not {uploads}")
        row = {"rate": (uploads - len(full[2])) / full[0], "p50": percentile(full[1], 0.5),
               "p99": percentile(full[1], 0.99), "max": max(full[1]),
               "floor_rate": uploads / floor[0], "floor_p50": percentile(floor[1], 0.5),
               "floor_p99": percentile(floor[1], 0.99), "floor_max": max(floor[1]),
               "wall": full[0], "floor_wall": floor[0], "wrong": len(full[2]),
               "floor_wrong": len(floor[2]),
               "robot_cpu": (r2 - r1) / uploads, "floor_robot_cpu": (r1 - r0) / uploads,
               "client_cpu": (c2 - c1) / uploads, "floor_client_cpu": (c1 - c0) / uploads,
               "slow_rate": (uploads - len(held[2])) / held[0],
               "slow_p99": percentile(held[1], 0.99), "slow_max": max(held[1]),
               "overflows": None if o0 is None else o2 - o1,
               "floor_overflows": None if o0 is None else o1 - o0}
        rows.append(row)
        print(f"run {run}: {row['wall']:.2f} s, {row['rate']:.0f} receipts/s, p50 "
              f"{row['p50'] * 1000:.0f} ms, p99 {row['p99'] * 1000:.0f} ms, max "
              f"{row['max'] * 1000:.0f} ms; floor {row['floor_wall']:.2f} s, "
              f"{row['floor_rate']:.0f} requests/s, p50 {row['floor_p50'] * 1000:.0f} ms, p99 "
              f"{row['floor_p99'] * 1000:.0f} ms, max {row['floor_max'] * 1000:.0f} ms; wrong "
              f"answers {row['wrong']} (floor {row['floor_wrong']}); listen-queue overflows "
              f"{row['overflows']} (floor {row['floor_overflows']}); among {args.slow} slow "
              f"clients {row['slow_rate']:.0f} receipts/s, p99 {row['slow_p99'] * 1000:.0f} ms, "
              f"max {row['slow_max'] * 1000:.0f} ms", flush=True)

    def cell(key, scale, fmt):
        values = [r[key] * scale for r in rows]
        return (f"{fmt.format(statistics.median(values))} "
                f"({fmt.format(min(values))} to {fmt.format(max(values))})")

    rate_ok = statistics.median(r["rate"] for r in rows) >= GOAL_RATE
    p99_ok = statistics.median(r["p99"] for r in rows) < GOAL_P99
    slow_rate_ok = statistics.median(r["slow_rate"] for r in rows) >= GOAL_RATE
    slow_p99_ok = statistics.median(r["slow_p99"] for r in rows) < GOAL_P99
    print(f"\nmedian (range) of {len(rows)} runs")
    print(f"| figure | uploads | floor (refused before reading) | goal | met |")
    print(f"|---|---|---|---|---|")
    print(f"| per second | {cell('rate', 1, '{:.0f}')} | {cell('floor_rate', 1, '{:.0f}')} "
          f"| at least {GOAL_RATE:.0f} | {'yes' if rate_ok else 'no'} |")
    print(f"| p50 latency, ms | {cell('p50', 1000, '{:.0f}')} | {cell('floor_p50', 1000, '{:.0f}')} "
          f"| | |")
    print(f"| p99 latency, ms | {cell('p99', 1000, '{:.0f}')} | {cell('floor_p99', 1000, '{:.0f}')} "
          f"| under {GOAL_P99 * 1000:.0f} | {'yes' if p99_ok else 'no'} |")
    print(f"| slowest, ms | {cell('max', 1000, '{:.0f}')} | {cell('floor_max', 1000, '{:.0f}')} "
          f"| | |")
    print(f"| per second among {args.slow} slow clients | {cell('slow_rate', 1, '{:.0f}')} | "
          f"| at least {GOAL_RATE:.0f} | {'yes' if slow_rate_ok else 'no'} |")
    print(f"| p99 latency among {args.slow} slow clients, ms | "
          f"{cell('slow_p99', 1000, '{:.0f}')} | | under {GOAL_P99 * 1000:.0f} | "
          f"{'yes' if slow_p99_ok else 'no'} |")
    print(f"| robot's CPU per request, ms | {cell('robot_cpu', 1000, '{:.1f}')} | "
          f"{cell('floor_robot_cpu', 1000, '{:.1f}')} | | |")
    print(f"| the clients' CPU per request, ms | {cell('client_cpu', 1000, '{:.1f}')} | "
          f"{cell('floor_client_cpu', 1000, '{:.1f}')} | | |")
    if failed:
        kinds = {}
        for f in failed:
            kind = re.sub(r"\d[\d.]* s after", "... s after", f.split(": ", 2)[-1])
            kinds[kind] = kinds.get(kind, 0) + 1
        print(f"\n{len(failed)} wrong answers: " +
              "; ".join(f"{n} x {kind}" for kind, n in kinds.items()))
        return 1
    print(f"\nevery upload got a 200 receipt with the SHA-256 of its bytes; every floor "
          f"request a 400")
    return 0


if __name__ == "__main__":
    sys.exit(main())
