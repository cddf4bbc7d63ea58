#!/usr/bin/env python3
"""kvaro-robot's review page, an entrant's report and its mail intake, with a
contest's logs stored: the answer times beside the floor, in one run.

A robot on a fresh data folder gets 2,000 generated logs (scripts/make_contest.py
--logs 2000 --qsos 200 --seed 2000) and one log of 10,000 QSO lines, SV1BIG,
whose lines work the contest's calls on every band. The committee logs in,
runs the check and publishes it. Then, one request at a time, 50 times each:

  review  GET /admin/review?id=SV1BIG's (10,000 rows with their partners' lines)
  report  POST /report with SV1BIG's receipt code (its log check report)
  floor   GET / (the upload page: HTTP, the session-free page, nothing looked up)

and their median and 95th percentile. Then mail: 500 messages, each a distinct
callsign's log of 100 QSO lines as a logger mails it, are put into the robot's
Maildir at once; the rate is the messages taken (stored, answered through a
sendmail that reads the answer and ends, moved to cur/) per second from the
first message's delivery to the last one's move. Exits 1 if anything went
wrong (the goals are reported, not enforced).

    bench/robot_pages.py [BUILD_DIR]
"""
import argparse
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from robot_load import BOUNDARY, ROOT, Robot, contest, form  # noqa: E402

LOGS, QSOS, SEED = 2000, 200, 2000
BIG_LINES = 10_000
MAILS = 500
GOAL_MS = 100.0
GOAL_MAILS = 20.0
ROUNDS = 50
BANDS = [(1830, "CW"), (3530, "CW"), (7030, "CW"), (14030, "CW"), (21030, "CW"), (28030, "CW")]


def big_log(logs, start):
    calls = [log["call"] for log in logs]
    day = start.split()[0]
    lines = ["START-OF-LOG: 3.0", "CALLSIGN: SV1BIG", "CATEGORY-OPERATOR: SINGLE-OP",
             "CATEGORY-BAND: ALL", "CATEGORY-MODE: CW"]
    for i in range(BIG_LINES):
        freq, mode = BANDS[i % len(BANDS)]
        minute = 12 * 60 + (i // 8) % (12 * 60)  # within the period's first day from 1200
        lines.append(f"QSO: {freq} {mode} {day} {minute // 60 % 24:02d}{minute % 60:02d} SV1BIG "
                     f"599 {i + 1:03d} {calls[i % len(calls)]} 599 {i % 900 + 1:03d}")
    lines.append("END-OF-LOG:")
    return ("\r\n".join(lines) + "\r\n").encode()


def upload(port, data, address):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=60, source_address=(address, 0))
    body = form("log", "log.cbr", data)
    c.request("POST", "/upload", body, {"Content-Type": f"multipart/form-data; boundary={BOUNDARY}",
                                        "Accept": "application/json"})
    r = c.getresponse()
    answer = r.read()
    c.close()
    if r.status != 200:
        raise SystemExit(f"robot_pages: an upload was answered {r.status}: {answer[:200]!r}")
    return json.loads(answer)


class Committee:
    def __init__(self, port):
        self.port = port
        page = self.request("GET", "/admin")
        token = re.search(r"kvaro_login=([0-9a-f]+)", page[1].get("Set-Cookie", "")).group(1)
        status, headers, _ = self.request(
            "POST", "/admin/login", {"csrf": token, "name": "chair", "password": "bench"},
            cookie=f"kvaro_login={token}")
        if status != 303:
            raise SystemExit(f"robot_pages: the login was answered {status}")
        self.cookie = "kvaro_session=" + re.search(r"kvaro_session=([0-9a-f]+)",
                                                   headers["Set-Cookie"]).group(1)
        self.csrf = re.search(r'name="csrf" value="([0-9a-f]+)"',
                              self.request("GET", "/admin")[2]).group(1)

    def request(self, method, path, params=None, cookie=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        headers = {}
        if cookie or getattr(self, "cookie", None):
            headers["Cookie"] = cookie or self.cookie
        body = None
        if params is not None:
            body = urllib.parse.urlencode(params)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        c.request(method, path, body, headers)
        r = c.getresponse()
        data = r.read().decode(errors="replace")
        out = (r.status, dict(r.getheaders()), data)
        c.close()
        return out

    def act(self, path):
        return self.request("POST", path, {"csrf": self.csrf})[0]


def timed(port, method, path, body=None, headers=None):
    times = []
    for _ in range(ROUNDS):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        t = time.perf_counter()
        c.request(method, path, body, headers or {})
        r = c.getresponse()
        data = r.read()
        times.append((time.perf_counter() - t) * 1000)
        c.close()
        if r.status != 200:
            raise SystemExit(f"robot_pages: {method} {path} was answered {r.status}")
    times.sort()
    return statistics.median(times), times[int(len(times) * 0.95) - 1], len(data)


def mail_message(i):
    call = f"BM{i // 26 % 10}{chr(65 + i % 26)}{chr(65 + i // 260 % 26)}"
    lines = ["START-OF-LOG: 3.0", f"CALLSIGN: {call}", "CATEGORY-OPERATOR: SINGLE-OP",
             "CATEGORY-BAND: ALL", "CATEGORY-MODE: CW"]
    for q in range(100):
        lines.append(f"QSO: 14030 CW 2023-06-17 {13 + q // 60:02d}{q % 60:02d} {call} 599 "
                     f"{q + 1:03d} SV1BIG 599 {q + 1:03d}")
    lines.append("END-OF-LOG:")
    return (f"From: {call} <{call.lower()}@example.org>\r\nTo: logs@contest.example.org\r\n"
            f"Subject: log {call}\r\nMessage-ID: <bench-{i}@example.org>\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + "\n".join(lines) + "\n").encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    exe = os.path.join(args.build, "kvaro-robot")
    start, end, logs = contest(args.build, LOGS, QSOS, SEED)
    work = os.path.join(args.build, "bench", "robot", "pages")
    shutil.rmtree(work, ignore_errors=True)
    maildir = os.path.join(work, "Maildir")
    for sub in ("new", "cur", "tmp"):
        os.makedirs(os.path.join(maildir, sub))
    sendmail = os.path.join(work, "sendmail")
    with open(sendmail, "w") as f:
        f.write("#!/bin/sh\ncat > /dev/null\n")
    os.chmod(sendmail, 0o755)
    hashed = subprocess.run([exe, "--hash-password"], input="bench\n", capture_output=True,
                            text=True, check=True).stdout.strip()
    with open(os.path.join(work, "pw"), "w") as f:
        f.write(f"chair:{hashed}\n")
    robot = Robot(exe, os.path.join(work, "data"), start, end,
                  ["--passwords", os.path.join(work, "pw"), "--uploads-per-hour", "0",
                   "--versions-per-address", "0", "--maildir", maildir, "--mail-from",
                   "logs@contest.example.org", "--sendmail", sendmail, "--mail-seconds", "1"])
    try:
        t = time.perf_counter()
        big = upload(robot.port, big_log(logs, start), "127.0.0.2")
        for i, log in enumerate(logs):
            upload(robot.port, log["data"], f"127.1.{i // 250}.{i % 250 + 1}")
        print(f"{len(logs) + 1} logs stored in {time.perf_counter() - t:.1f} s")
        committee = Committee(robot.port)
        t = time.perf_counter()
        if committee.act("/admin/check") != 303:
            raise SystemExit("robot_pages: the check did not start")
        while True:
            state = re.search(r'<p id="check-state">([^<]*)',
                              committee.request("GET", "/admin")[2]).group(1)
            if state.startswith("Done"):
                break
            if "failed" in state:
                raise SystemExit(f"robot_pages: {state}")
            time.sleep(0.5)
        print(f"checked in {time.perf_counter() - t:.1f} s; {state}")
        if committee.act("/admin/publish") != 303:
            raise SystemExit("robot_pages: the results were not published")

        review = timed(robot.port, "GET", f"/admin/review?id={big['id']}",
                       headers={"Cookie": committee.cookie})
        report = timed(robot.port, "POST", "/report", urllib.parse.urlencode({"code": big["code"]}),
                       {"Content-Type": "application/x-www-form-urlencoded"})
        floor = timed(robot.port, "GET", "/")
        for name, (median, p95, size) in (("review of 10,000 lines", review),
                                          ("entrant's report", report), ("floor: GET /", floor)):
            print(f"{name}: median {median:.1f} ms, p95 {p95:.1f} ms, {size} bytes")

        messages = [mail_message(i) for i in range(MAILS)]
        t = time.perf_counter()
        for i, message in enumerate(messages):
            name = f"{int(time.time())}.M{i:04d}.bench"
            with open(os.path.join(maildir, "tmp", name), "wb") as f:
                f.write(message)
            os.rename(os.path.join(maildir, "tmp", name), os.path.join(maildir, "new", name))
        while len(os.listdir(os.path.join(maildir, "cur"))) < MAILS:
            if time.perf_counter() - t > 300:
                raise SystemExit("robot_pages: the mail was not taken within 300 s")
            time.sleep(0.05)
        seconds = time.perf_counter() - t
        print(f"mail: {MAILS} messages taken in {seconds:.2f} s, {MAILS / seconds:.0f} a second")
        print()
        print("| figure | measured | floor | goal | met |")
        print("|---|---|---|---|---|")
        print(f"| review page of a 10,000-line log, median (p95) | {review[0]:.1f} ms ({review[1]:.1f}) "
              f"| {floor[0]:.1f} ms ({floor[1]:.1f}) | under {GOAL_MS:.0f} ms | "
              f"{'yes' if review[1] < GOAL_MS else 'no'} |")
        print(f"| entrant's report, median (p95) | {report[0]:.1f} ms ({report[1]:.1f}) "
              f"| {floor[0]:.1f} ms ({floor[1]:.1f}) | under {GOAL_MS:.0f} ms | "
              f"{'yes' if report[1] < GOAL_MS else 'no'} |")
        print(f"| mail intake | {MAILS / seconds:.0f} messages a second | | at least {GOAL_MAILS:.0f} "
              f"| {'yes' if MAILS / seconds >= GOAL_MAILS else 'no'} |")
    finally:
        robot.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
