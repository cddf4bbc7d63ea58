#!/usr/bin/env python3
"""kvaro-robot against hostile clients on loopback: each attack asserts the
bound it must not pass (the status, the time it takes, the robot's resident
memory).

    hostile_test.py KVARO_ROBOT WORKDIR_PARENT

Each case runs against a robot started for it on a data folder of its own;
the robot's peak resident memory (VmHWM) is read from /proc before and after
the attack. Prints a line per case and exits 0, or the reason and exits 1.
A watchdog ends the run after 240 s; every robot is killed at the end.
"""
import gzip
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from robot_process import Failed, check, main_under_watchdog  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CTY = "/usr/share/hamradio-files/cty.dat"
WATCHDOG = 240
BOUNDARY = "kvaro-hostile-7c1f"
MiB = 1 << 20
PASSWORD = "the right password"


class Robot:
    running = []

    def __init__(self, exe, work, name, period, *more):
        self.data = os.path.join(work, name)
        self.err = os.path.join(work, name + ".err")
        self.stderr = open(self.err, "w")
        self.proc = subprocess.Popen(
            [exe, "--data", self.data, "--listen", "127.0.0.1:0", "--start", period[0], "--end",
             period[1], "--cty", CTY, *more], stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        Robot.running.append(self.proc)
        line = [""]
        reader = threading.Thread(target=lambda: line.__setitem__(0, self.proc.stdout.readline()),
                                  daemon=True)
        reader.start()
        reader.join(15)
        match = re.match(r"kvaro-robot: serving http://127\.0\.0\.1:(\d+)/", line[0])
        if not match:
            self.stop()
            raise Failed(f"the robot did not start: {line[0]!r}; {self.errors()!r}")
        self.port = int(match.group(1))
        # Its standard output (a line per upload) is read away as it comes.
        threading.Thread(target=self.proc.stdout.read, daemon=True).start()

    def memory(self, field):
        """VmRSS or VmHWM of the robot, in bytes."""
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
        raise Failed(f"no {field} for the robot")

    def errors(self):
        self.stderr.flush()
        with open(self.err) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.stderr.close()


def request(port, method, path, body=b"", headers=None, source="127.0.0.1", timeout=10):
    """(status, headers, body) of one request on a new connection."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout,
                                      source_address=(source, 0))
    try:
        conn.request(method, path, body=body, headers=headers or {})
        res = conn.getresponse()
        return res.status, dict(res.getheaders()), res.read()
    finally:
        conn.close()


def multipart(data, code=""):
    body = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"log\"; filename=\"a.log\"\r\n"
            f"Content-Type: text/plain\r\n\r\n").encode() + data + b"\r\n"
    if code:
        body += (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"code\"\r\n\r\n"
                 f"{code}\r\n").encode()
    return body + f"--{BOUNDARY}--\r\n".encode()


def upload(port, data, source="127.0.0.1", headers=None):
    all_headers = {"Content-Type": f"multipart/form-data; boundary={BOUNDARY}",
                   "Accept": "application/json"}
    all_headers.update(headers or {})
    start = time.monotonic()
    status, _, body = request(port, "POST", "/upload", multipart(data), all_headers, source)
    return status, body, time.monotonic() - start


def raw_attack(port, head, feed, seconds=10):
    """Sends `head`, then what `feed()` gives until the robot answers or closes
    the connection: (the answer's status or 0, bytes sent, seconds)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=seconds)
    start = time.monotonic()
    sent = 0
    answer = b""
    try:
        sock.sendall(head)
        sock.setblocking(False)
        while time.monotonic() - start < seconds:
            try:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
                if b"\r\n\r\n" in answer:
                    break
            except BlockingIOError:
                pass
            part = feed()
            if part is None:
                time.sleep(0.01)
                continue
            try:
                sent += sock.send(part)
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                break
        if b"\r\n\r\n" not in answer:
            sock.setblocking(True)
            try:
                answer += sock.recv(65536)
            except OSError:
                pass
    except OSError:
        pass
    finally:
        sock.close()
    status = int(answer[9:12]) if answer.startswith(b"HTTP/1.") else 0
    return status, sent, time.monotonic() - start


def grows(robot, before, bound, what):
    peak = robot.memory("VmHWM")
    check(peak - before < bound,
          f"{what}: the robot's peak resident memory grew by {(peak - before) / MiB:.0f} MiB "
          f"(bound {bound / MiB:.0f} MiB)")
    return peak - before


def case_compressed_and_chunked(exe, work, period, logs):
    robot = Robot(exe, work, "encoded", period)
    try:
        before = robot.memory("VmHWM")
        # A gzip bomb: 1 GiB of zeros in about a megabyte.
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        zeros = bytes(MiB)
        bomb = b"".join(packer.compress(zeros) for _ in range(1024)) + packer.flush()
        for coding, data in (("gzip", bomb), ("br", os.urandom(3500)), ("deflate", bomb)):
            body = multipart(data)
            pieces = [body[i:i + 65536] for i in range(0, len(body), 65536)]
            head = (f"POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                    f"boundary={BOUNDARY}\r\nContent-Encoding: {coding}\r\n"
                    f"Content-Length: {len(body)}\r\n\r\n").encode()
            status, _, seconds = raw_attack(robot.port, head,
                                            lambda: pieces.pop(0) if pieces else None)
            check(status == 415, f"a {coding} body: {status}, not 415")
            check(seconds < 2, f"a {coding} body took {seconds:.1f} s")
        # A chunked body of 512 MiB and one without a length: refused from the headers.
        chunk = b"10000\r\n" + bytes(0x10000) + b"\r\n"
        budget = [512 * MiB]

        def chunks():
            if budget[0] <= 0:
                return None
            budget[0] -= 0x10000
            return chunk

        head = (f"POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                f"boundary={BOUNDARY}\r\n").encode()
        for what, extra in (("chunked", b"Transfer-Encoding: chunked\r\n\r\n"),
                            ("length-less", b"Connection: close\r\n\r\n")):
            budget[0] = 512 * MiB
            status, sent, seconds = raw_attack(robot.port, head + extra, chunks)
            check(status == 411, f"a {what} body: {status}, not 411")
            check(seconds < 2, f"a {what} body took {seconds:.1f} s")
            check(sent < 64 * MiB, f"a {what} body: {sent / MiB:.0f} MiB sent before the answer")
        grown = grows(robot, before, 32 * MiB, "encoded bodies")
        # The robot is as it was: a real upload is taken.
        status, body, _ = upload(robot.port, logs[0][1])
        check(status == 200, f"an upload after the attacks: {status} {body[:200]!r}")
        print(f"hostile_test: gzip/br/deflate bodies 415, chunked and length-less 411, each in "
              f"under 2 s; peak memory +{grown / MiB:.1f} MiB")
    finally:
        robot.stop()


def case_ranges_and_headers(exe, work, period, logs):
    robot = Robot(exe, work, "headers", period)
    try:
        for i, (_, data) in enumerate(logs[:50]):
            status, body, _ = upload(robot.port, data, source=f"127.0.2.{i + 1}")
            check(status == 200, f"an upload for the list: {status} {body[:200]!r}")
        status, _, plain = request(robot.port, "GET", "/received")
        check(status == 200, f"/received: {status}")
        before = robot.memory("VmHWM")
        ranges = "bytes=" + ",".join(["0-"] * 2700)
        answers = []

        def ranged():
            answers.append(request(robot.port, "GET", "/received", headers={"Range": ranges}))

        threads = [threading.Thread(target=ranged) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(20)
        check(len(answers) == 4, "a ranged request got no answer")
        for status, headers, body in answers:
            check(status == 200, f"a ranged request: {status}, not 200")
            check("Content-Range" not in headers, "a ranged request got a Content-Range")
            check(len(body) == len(plain), "a ranged request got more or less than the page")
        # 60,000 header lines of 8 KB: refused at the connection's memory.
        line = b"X-Flood: " + b"a" * 8000 + b"\r\n"
        count = [0]

        def flood():
            if count[0] >= 60000:
                return None
            count[0] += 1
            return line

        status, sent, seconds = raw_attack(robot.port, b"GET / HTTP/1.1\r\nHost: x\r\n", flood)
        check(status in (431, 0), f"a header flood: {status}")
        check(sent < 16 * MiB, f"a header flood: {sent / MiB:.0f} MiB taken")
        grown = grows(robot, before, 32 * MiB, "ranges and a header flood")
        check(request(robot.port, "GET", "/")[0] == 200, "the robot does not answer after a flood")
        print(f"hostile_test: 4 requests of 2,700 ranges answered 200 once each; a header flood "
              f"cut after {sent / 1024:.0f} KiB ({status or 'closed'}); peak memory "
              f"+{grown / MiB:.1f} MiB")
    finally:
        robot.stop()


def case_slow_clients(exe, work, period, logs):
    robot = Robot(exe, work, "slow", period, "--request-seconds", "6")
    try:
        before = robot.memory("VmHWM")
        slow = []
        for i in range(200):
            s = socket.socket()
            s.bind((f"127.0.{1 + i // 200}.{2 + i % 200}", 0))
            s.settimeout(5)
            s.connect(("127.0.0.1", robot.port))
            s.sendall(b"POST /upload HTTP/1.1\r\nHost: x\r\n")
            slow.append(s)
        stop = threading.Event()
        cut = [0]

        def trickle():
            # A header byte from each, every second: never idle, never whole.
            while not stop.is_set():
                for s in slow:
                    if s.fileno() < 0:
                        continue
                    try:
                        s.send(b"X")
                    except OSError:
                        s.close()
                        cut[0] += 1
                stop.wait(1)

        trickler = threading.Thread(target=trickle, daemon=True)
        trickler.start()
        time.sleep(1.5)
        status, body, seconds = upload(robot.port, logs[0][1])
        check(status == 200, f"an upload among 200 slow clients: {status} {body[:200]!r}")
        check(seconds < 2, f"an upload among 200 slow clients took {seconds:.1f} s")
        # Past their deadline the robot ends them.
        deadline = time.monotonic() + 12
        while cut[0] < 200 and time.monotonic() < deadline:
            time.sleep(0.5)
        stop.set()
        trickler.join(5)
        check(cut[0] == 200, f"{200 - cut[0]} slow clients were not cut at the request deadline")
        grown = grows(robot, before, 64 * MiB, "200 slow clients")
        print(f"hostile_test: an upload answered in {seconds:.2f} s among 200 slow clients, all "
              f"cut at the 6 s deadline; peak memory +{grown / MiB:.1f} MiB")
        for s in slow:
            s.close()
    finally:
        robot.stop()


def case_database_removed(exe, work, period, logs):
    robot = Robot(exe, work, "removed", period)
    try:
        check(upload(robot.port, logs[0][1])[0] == 200, "the first upload failed")
        os.remove(os.path.join(robot.data, "robot.db"))
        for _, data in logs[1:4]:
            status, body, _ = upload(robot.port, data)
            check(status == 503, f"an upload into a removed database: {status} {body[:200]!r}")
            check(b"database is not where it was" in body, f"the refusal says {body[:300]!r}")
        check("was removed or replaced while the robot ran" in robot.errors(),
              "the robot's log does not say why")
        print("hostile_test: with robot.db removed, uploads are refused 503 and the log says why")
    finally:
        robot.stop()


def case_proxy(exe, work, period, logs):
    robot = Robot(exe, work, "noproxy", period)
    try:
        for i in range(3):
            request(robot.port, "GET", "/", headers={"X-Forwarded-For": f"198.51.100.{i}"})
        said = robot.errors().count("without --trust-proxy")
        check(said == 1, f"the robot said {said} times that it does not trust the proxy")
    finally:
        robot.stop()
    robot = Robot(exe, work, "proxy", period, "--trust-proxy")
    try:
        # One IPv6 subscriber's /64 is one client: 20 uploads at once, then no more.
        statuses = [upload(robot.port, b"junk", headers={
            "X-Forwarded-For": f"203.0.113.9, 2001:db8:1:2::{i:x}"})[0] for i in range(21)]
        check(statuses[:20] == [422] * 20 and statuses[20] == 429,
              f"one /64 behind the proxy: {statuses}")
        check(upload(robot.port, b"junk", headers={"X-Forwarded-For": "2001:db8:1:3::1"})[0] == 422,
              "another /64 is limited with the first")
        # One callsign: 10 uploads at once from any client, then no more.
        call, data = logs[1]
        statuses = [upload(robot.port, data, headers={"X-Forwarded-For": f"192.0.2.{i}"})[0]
                    for i in range(11)]
        check(statuses[0] == 200 and statuses[1:10] == [202] * 9 and statuses[10] == 429,
              f"one callsign from many clients: {statuses}")
        print("hostile_test: behind a proxy, one /64 gets one bucket, one callsign one; without "
              "--trust-proxy the robot says so once")
    finally:
        robot.stop()


def case_logins(exe, work, period, logs):
    hashed = subprocess.run([exe, "--hash-password"], input=PASSWORD + "\n", text=True,
                            capture_output=True, timeout=30, check=True).stdout.strip()
    passwords = os.path.join(work, "passwords")
    with open(passwords, "w") as f:
        f.write(f"chair:{hashed}\n")
    # More connections of one address than the 40 logins, so that each is answered.
    robot = Robot(exe, work, "logins", period, "--passwords", passwords,
                  "--connections-per-address", "64")
    try:
        def form(source):
            status, headers, body = request(robot.port, "GET", "/admin", source=source)
            token = re.search(rb'name="csrf" value="([0-9a-f]+)"', body).group(1).decode()
            return token

        def login(source, password, results, barrier=None):
            try:
                token = form(source)
                if barrier:
                    barrier.wait(20)
                body = f"csrf={token}&name=chair&password={password}".encode()
                status, _, text = request(robot.port, "POST", "/admin/login", body, {
                    "Content-Type": "application/x-www-form-urlencoded",
                    "Cookie": f"kvaro_login={token}"}, source, timeout=30)
                results.append((status, b"Wrong name or password" in text))
            except (OSError, threading.BrokenBarrierError, AttributeError) as e:
                results.append((0, repr(e)))

        results = []
        barrier = threading.Barrier(40)
        threads = [threading.Thread(target=login, args=("127.0.0.1", "guess", results, barrier))
                   for _ in range(40)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        checked = sum(1 for _, wrong in results if wrong)
        refused = sum(1 for status, _ in results if status == 429)
        check(len(results) == 40 and all(status for status, _ in results),
              f"a login got no answer: {[r for r in results if not r[0]][:3]}")
        check(checked <= 10 and checked + refused == 40,
              f"40 wrong logins at once: {checked} passwords checked, {refused} refused")
        # The member logs in from elsewhere: the name's bucket is not empty.
        results = []
        login("127.0.0.7", PASSWORD.replace(" ", "+"), results)
        check(results[0][0] == 303, f"the right password from another address: {results[0]}")
        print(f"hostile_test: 40 wrong logins at once: {checked} passwords checked, {refused} "
              f"refused; the member still logs in from another address")
    finally:
        robot.stop()


def run(exe, work):
    contest = os.path.join(work, "contest")
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_contest.py"), "--logs",
                    "60", "--qsos", "40", "--seed", "11", contest], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    with open(os.path.join(contest, "period.txt")) as f:
        period = f.read().split("\n")[:2]
    logs = []
    for name in sorted(os.listdir(os.path.join(contest, "logs"))):
        with open(os.path.join(contest, "logs", name), "rb") as f:
            data = f.read()
        logs.append((re.search(rb"^CALLSIGN:[ \t]*(\S+)", data, re.M).group(1).decode(), data))
    for case in (case_compressed_and_chunked, case_ranges_and_headers, case_slow_clients,
                 case_database_removed, case_proxy, case_logins):
        case(exe, work, period, logs)


if __name__ == "__main__":
    sys.exit(main_under_watchdog("hostile_test", run, WATCHDOG, Robot.running, describe=repr,
                                 more_failures=(AttributeError,)))
