#!/usr/bin/env python3
"""kvaro-robot killed with SIGKILL in the middle of a burst of uploads keeps
every log it gave a receipt for, whole.

    crash_test.py KVARO_ROBOT WORKDIR_PARENT

20 clients upload generated logs continuously: each client its own ten
callsigns, first as new logs, then again and again as replacements with the
last receipt's code; every upload's bytes differ (a SOAPBOX line numbers
them). About 1.5 s into the burst the robot is killed. Then:

- the robot starts again on the same data folder, without a word on
  standard error, and /received.json lists every callsign that had a receipt;
- with the robot stopped, the database read-only: PRAGMA integrity_check is
  ok, every receipted id holds exactly the bytes receipted (length, SHA-256
  column and the bytes' own SHA-256), every row is a whole log (its SHA-256
  column is that of its bytes) and every row without a receipt is one of the
  uploads that were cut off;
- the cut-off uploads, sent again with the same bytes and code, each get a
  receipt: 200 if the kill came before their commit, 202 kept-aside if their
  log had been committed but the receipt never reached the entrant (the
  active log of the callsign is then one whose code the entrant never got).

Prints one summary line and exits 0, or prints the reason and exits 1. Every
wait has a timeout, a watchdog ends the whole run after 100 s, the robot is
always killed at the end and the work folder under WORKDIR_PARENT removed.
"""
import hashlib
import http.client
import json
import os
import re
import signal
import sqlite3
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from robot_process import Failed, check, main_under_watchdog  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CTY = "/usr/share/hamradio-files/cty.dat"
CLIENTS = 20
KILL_AFTER = 1.5  # seconds into the burst
REQUEST_TIMEOUT = 10
WATCHDOG = 100
BOUNDARY = "kvaro-crash-5e2b9d"


class Robot:
    running = []  # every robot started, for the watchdog and the end

    def __init__(self, exe, data, period, log):
        self.stderr = open(log, "w")
        self.log = log
        self.proc = subprocess.Popen(
            [exe, "--data", data, "--listen", "127.0.0.1:0", "--start", period[0], "--end",
             period[1], "--cty", CTY], stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        Robot.running.append(self.proc)
        line = [""]
        reader = threading.Thread(target=lambda: line.__setitem__(0, self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(15)
        match = re.match(r"kvaro-robot: serving http://127\.0\.0\.1:(\d+)/", line[0])
        if not match:
            self.kill()
            raise Failed(f"the robot did not start on {data}: {line[0]!r}; its errors: "
                         f"{self.errors()!r}")
        self.port = int(match.group(1))

    def errors(self):
        if not self.stderr.closed:
            self.stderr.flush()
        with open(self.log) as f:
            return f.read()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(15)
        self.stderr.close()

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failed("the robot did not stop within 15 s of SIGTERM")
        self.stderr.close()
        check(code == 0, f"the robot stopped with exit code {code}")


def upload(port, address, data, code):
    """(status, receipt) of one upload; an exception if no whole answer came."""
    parts = [f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"log\"; "
             f"filename=\"log.log\"\r\nContent-Type: text/plain\r\n\r\n".encode() + data + b"\r\n"]
    if code:
        parts.append(f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"code\"\r\n\r\n"
                     f"{code}\r\n".encode())
    body = b"".join(parts) + f"--{BOUNDARY}--\r\n".encode()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=REQUEST_TIMEOUT,
                                      source_address=(address, 0))
    try:
        conn.request("POST", "/upload", body=body, headers={
            "Content-Type": f"multipart/form-data; boundary={BOUNDARY}",
            "Accept": "application/json"})
        res = conn.getresponse()
        return res.status, json.loads(res.read())
    finally:
        conn.close()


def received(port):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=REQUEST_TIMEOUT)
    try:
        conn.request("GET", "/received.json")
        res = conn.getresponse()
        check(res.status == 200, f"/received.json answered {res.status}")
        return {entry["callsign"] for entry in json.loads(res.read())}
    finally:
        conn.close()


def stored_rows(db):
    """{id: (callsign, state, sha256 column, length(bytes), sha256 of the bytes)}, read-only."""
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=10)
    try:
        integrity = con.execute("PRAGMA integrity_check").fetchall()
        check(integrity == [("ok",)], f"PRAGMA integrity_check: {integrity}")
        return {row[0]: (row[1], row[2], row[3], row[4], hashlib.sha256(row[5]).hexdigest())
                for row in con.execute(
                    "SELECT id, callsign, state, sha256, length(bytes), bytes FROM logs")}
    finally:
        con.close()


def check_stored(rows, uploads):
    """Every receipted upload whole under its id, every row a whole log."""
    for row_id, (call, _, sha, length, actual) in rows.items():
        check(sha == actual, f"row {row_id} ({call}): its bytes hash to {actual}, not {sha}")
    for u in uploads:
        if "receipt" not in u:
            continue
        row = rows.get(u["receipt"]["id"])
        check(row is not None, f"{u['call']}: receipted id {u['receipt']['id']} is not stored")
        check(row[0] == u["call"] and row[2] == u["sha256"] and row[3] == len(u["data"]) and
              row[4] == u["sha256"],
              f"{u['call']}: receipted id {u['receipt']['id']} holds {row[0]}, {row[3]} bytes, "
              f"SHA-256 {row[2]} (bytes {row[4]}), not {len(u['data'])} bytes {u['sha256']}")


def numbered(data, n):
    """The log with a SOAPBOX line after its first, so that each upload's bytes differ."""
    first = data.index(b"\n") + 1
    end = b"\r\n" if data[first - 2:first] == b"\r\n" else b"\n"
    return data[:first] + f"SOAPBOX: upload {n}".encode() + end + data[first:]


def run(exe, work):
    contest = os.path.join(work, "contest")
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_contest.py"), "--logs",
                    "200", "--qsos", "50", "--seed", "7", contest], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(contest, "period.txt")) as f:
        period = f.read().split("\n")[:2]
    logs = []
    for name in sorted(os.listdir(os.path.join(contest, "logs"))):
        with open(os.path.join(contest, "logs", name), "rb") as f:
            data = f.read()
        logs.append((re.search(rb"^CALLSIGN:[ \t]*(\S+)", data, re.M).group(1).decode(), data))
    data_dir = os.path.join(work, "data")
    db = os.path.join(data_dir, "robot.db")

    # The burst, and the kill in its middle.
    robot = Robot(exe, data_dir, period, os.path.join(work, "robot-1.err"))
    uploads = []  # every upload tried: call, data, sha256, code sent, receipt or why not
    lock = threading.Lock()
    killed = threading.Event()
    ready = threading.Barrier(CLIENTS + 1, timeout=30)
    counter = iter(range(1_000_000))

    def client(k):
        mine = logs[k::CLIENTS]
        codes = {}
        ready.wait()
        j = 0
        while not killed.is_set():
            call, original = mine[j % len(mine)]
            with lock:
                n = next(counter)
            u = {"call": call, "data": numbered(original, n), "code": codes.get(call, ""),
                 "address": f"127.{k + 1}.{j // 250}.{j % 250 + 1}"}
            u["sha256"] = hashlib.sha256(u["data"]).hexdigest()
            j += 1
            with lock:
                uploads.append(u)
            try:
                status, receipt = upload(robot.port, u["address"], u["data"], u["code"])
            except (OSError, http.client.HTTPException, ValueError) as e:
                # No whole answer: cut off by the kill (or, before it, by a
                # connection the robot never took). Sent again after the
                # restart; this client's callsigns stay with one such upload
                # at most.
                u["cut"] = f"{type(e).__name__}: {e}"
                u["before kill"] = not killed.is_set()
                return
            if status not in (200, 202):
                u["wrong"] = f"status {status}: {receipt}"
                return
            u["receipt"] = receipt
            codes[call] = receipt["code"]

    threads = [threading.Thread(target=client, args=(k,), daemon=True) for k in range(CLIENTS)]
    for t in threads:
        t.start()
    ready.wait()
    time.sleep(KILL_AFTER)
    killed.set()
    robot.kill()  # SIGKILL
    for t in threads:
        t.join(REQUEST_TIMEOUT + 5)
    check(not any(t.is_alive() for t in threads), "a client was still waiting after the kill")

    wrong = [u for u in uploads if "wrong" in u]
    if wrong:
        raise Failed(f"{len(wrong)} uploads refused before the kill, the first: {wrong[0]['wrong']}")
    receipted = [u for u in uploads if "receipt" in u]
    cut = [u for u in uploads if "cut" in u]
    for u in receipted:
        r = u["receipt"]
        check(r.get("sha256") == u["sha256"] and r.get("callsign") == u["call"],
              f"{u['call']}: the receipt {r} is not that of the bytes sent ({u['sha256']})")
    check(len(receipted) >= CLIENTS, f"only {len(receipted)} receipts before the kill")
    check(any(not u["before kill"] for u in cut), "no upload was in flight at the kill")

    # Started again: the database opens as it is, every receipted callsign listed.
    robot = Robot(exe, data_dir, period, os.path.join(work, "robot-2.err"))
    try:
        listed = received(robot.port)
        robot.stop()
    finally:
        robot.kill()
    check(robot.errors() == "", f"the robot's restart said: {robot.errors()!r}")
    missing = {u["call"] for u in receipted} - listed
    check(not missing, f"receipted callsigns missing from /received.json: {sorted(missing)[:10]}")

    rows = stored_rows(db)
    check_stored(rows, uploads)
    receipted_ids = {u["receipt"]["id"] for u in receipted}
    cut_by_sha = {u["sha256"]: u for u in cut}
    for row_id, (call, _, sha, _, _) in rows.items():
        if row_id in receipted_ids:
            continue
        check(sha in cut_by_sha, f"row {row_id} ({call}) is neither receipted nor cut off")
        cut_by_sha[sha]["stored"] = row_id

    # The cut-off uploads sent again, each from an address of its own.
    robot = Robot(exe, data_dir, period, os.path.join(work, "robot-3.err"))
    try:
        def resend(i, u):
            try:
                u["again"] = upload(robot.port, f"127.200.{i // 250}.{i % 250 + 1}", u["data"],
                                    u["code"])
            except (OSError, http.client.HTTPException, ValueError) as e:
                u["again"] = (None, f"{type(e).__name__}: {e}")

        senders = [threading.Thread(target=resend, args=(i, u), daemon=True)
                   for i, u in enumerate(cut)]
        for t in senders:
            t.start()
        for t in senders:
            t.join(REQUEST_TIMEOUT + 5)
        listed = received(robot.port)
        robot.stop()
    finally:
        robot.kill()
    check(robot.errors() == "", f"the robot's second restart said: {robot.errors()!r}")
    kept_aside = 0
    for u in cut:
        status, receipt = u.get("again", (None, "no answer"))
        if "stored" in u:
            # Committed before the kill, its receipt never sent: the entrant
            # still holds the earlier code (or none), so the log is kept aside.
            expected = (202, "kept-aside")
            kept_aside += 1
        else:
            expected = (200, "replacing" if u["code"] else "new")
        check(status == expected[0] and isinstance(receipt, dict) and
              receipt.get("outcome") == expected[1] and receipt.get("sha256") == u["sha256"],
              f"{u['call']} sent again: {status} {receipt}, not {expected[0]} {expected[1]} "
              f"with {u['sha256']}")
        u["receipt"] = receipt
    missing = {u["call"] for u in uploads} - listed
    check(not missing, f"callsigns missing from /received.json at the end: {sorted(missing)[:10]}")
    check_stored(stored_rows(db), uploads)

    early = sum(u["before kill"] for u in cut)
    print(f"crash_test: {len(receipted)} receipted before the kill, all found; {len(cut)} re-sent "
          f"after restart ({kept_aside} of them had been stored before the kill: kept aside"
          + (f"; {early} had lost their connection before the kill" if early else "") + ")")


if __name__ == "__main__":
    sys.exit(main_under_watchdog("crash_test", run, WATCHDOG, Robot.running))
