#!/usr/bin/env python3
"""Simulates a whole TRIATHLON-DX-CONTEST: every entrant's Cabrillo log, and
the truth about every QSO line beside them.

Stations get real-looking calls from the super-check-partial list (Debian's
package hamradio-files). They work each other on six bands in CW, SSB and
RTTY over 48 hours, with serial numbers as the exchange. Then faults of known
kinds go in: busted calls, busted exchanges, NILs (the QSO missing from the
other log), dupes, uniques, X-QSO lines, QSOs outside the period, clocks that
are minutes off, and stations that send no log. Some logs are Cabrillo 2.0,
some 3.0, some with LF line ends only. The same seed always gives the same
files, byte for byte.

  make_contest.py [--logs N] [--qsos Q] [--seed S] DIR

DIR/logs/CALL.log holds the logs; DIR/truth.csv the status that each QSO line
must get (callsign,line,status,corrected_call); DIR/period.txt the period's
first and last minute.
"""
import argparse
import datetime
import os
import random

SCP = "/usr/share/hamradio-files/MASTER.SCP"
START = datetime.datetime(2023, 6, 17, 12, 0)
MINUTES = 48 * 60
BANDS = [(1800, 1838, 1843, 1990), (3500, 3570, 3600, 3790), (7000, 7040, 7060, 7200),
         (14000, 14070, 14100, 14350), (21000, 21070, 21151, 21450), (28000, 28070, 28300, 29000)]
MODES = ["CW", "PH", "RY"]
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def scp_calls():
    with open(SCP, encoding="latin-1") as f:
        calls = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    return sorted({c for c in calls if "/" not in c and 4 <= len(c) <= 8})


def when(minute):
    t = START + datetime.timedelta(minutes=minute)
    return t.strftime("%Y-%m-%d"), t.strftime("%H%M")


def freq(rnd, band, mode):
    low, cw_high, ph_low, high = BANDS[band]
    if mode == "PH":
        return rnd.randint(ph_low, high)
    if mode == "RY":
        return rnd.randint(cw_high - 20, cw_high)
    return rnd.randint(low, cw_high - 25)


def bust(rnd, call, taken):
    """The call with one character changed, into a call that no station has
    and that no line has held yet."""
    while True:
        i = rnd.randrange(len(call))
        c = rnd.choice(ALPHABET)
        new = call[:i] + c + call[i + 1:]
        if new != call and new not in taken:
            taken.add(new)
            return new


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--logs", type=int, default=60, help="stations that send a log")
    parser.add_argument("--qsos", type=int, default=120, help="QSO lines per log, on average")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rnd = random.Random(args.seed)

    calls = scp_calls()
    silent = max(2, args.logs // 10)  # stations that work others but send no log
    stations = rnd.sample(calls, args.logs + silent)
    taken = set(calls)
    senders = stations[:args.logs]
    sends = {c: i < args.logs for i, c in enumerate(stations)}

    # The truth: QSOs between two stations, each side with its own line.
    # line = [minute, band, mode, call, sent_serial, rcvd, freq, expected, corrected, x_qso]
    lines = {c: [] for c in stations}
    worked = set()
    pairs = args.logs * args.qsos // 2
    for _ in range(pairs):
        a, b = rnd.sample(stations, 2)
        if not (sends[a] or sends[b]):
            continue
        band, mode = rnd.randrange(len(BANDS)), rnd.choice(MODES)
        if (a, b, band, mode) in worked or (b, a, band, mode) in worked:
            continue
        worked.add((a, b, band, mode))
        minute = rnd.randrange(15, MINUTES - 15)  # clocks that are minutes off stay inside the period
        f = freq(rnd, band, mode)
        la = {"minute": minute, "band": band, "mode": mode, "call": b, "freq": f, "status": "good", "fix": ""}
        lb = {"minute": minute, "band": band, "mode": mode, "call": a, "freq": f, "status": "good", "fix": ""}
        la["partner"], lb["partner"] = lb, la
        lines[a].append(la)
        lines[b].append(lb)

    # Serial numbers in time order, and what each side received.
    for c in stations:
        lines[c].sort(key=lambda l: (l["minute"], l["call"]))
        for n, l in enumerate(lines[c], 1):
            l["serial"] = n
    for c in stations:
        for l in lines[c]:
            l["rcvd"] = l["partner"]["serial"]

    # Faults, at most one per QSO, always on a line of a log that is sent.
    for c in senders:
        for l in list(lines[c]):
            p = l["partner"]
            if l["status"] != "good" or p["status"] != "good" or "fault" in l or "fault" in p:
                continue
            r = rnd.random()
            if r < 0.02 and sends[l["call"]]:
                l["fault"] = p["fault"] = True
                l["logged_call"] = bust(rnd, l["call"], taken)
                l["status"], l["fix"] = "busted-call", l["call"]
            elif r < 0.04 and sends[l["call"]]:
                l["fault"] = p["fault"] = True
                l["rcvd_logged"] = l["rcvd"] + rnd.choice([1, 10, 100])
                l["status"] = "busted-exchange"
            elif r < 0.06 and sends[l["call"]]:
                l["fault"] = p["fault"] = True
                lines[l["call"]].remove(p)  # NIL: the other log lacks it
                l["status"] = "nil"
            elif r < 0.07:
                l["fault"] = True
                copy = dict(l, minute=min(MINUTES - 15, l["minute"] + rnd.randint(1, 30)), status="dupe", fault=True)
                lines[c].append(copy)
            elif r < 0.075:
                l["fault"] = True
                l["x_qso"] = True
                l["status"] = "x-qso"
    # Uniques and QSOs outside the period.
    for c in senders:
        for _ in range(max(1, args.qsos // 100)):
            if rnd.random() < 0.5:
                band, mode = rnd.randrange(len(BANDS)), rnd.choice(MODES)
                lines[c].append({"minute": rnd.randrange(15, MINUTES - 15), "band": band, "mode": mode,
                                 "call": bust(rnd, rnd.choice(stations), taken),
                                 "freq": freq(rnd, band, mode), "serial": 0, "rcvd": rnd.randint(1, 999),
                                 "status": "unique", "fix": "", "fault": True})
            if rnd.random() < 0.3:
                band, mode = rnd.randrange(len(BANDS)), rnd.choice(MODES)
                lines[c].append({"minute": -rnd.randint(30, 300), "band": band, "mode": mode,
                                 "call": rnd.choice(stations[args.logs:]), "freq": freq(rnd, band, mode),
                                 "serial": 0, "rcvd": rnd.randint(1, 999), "status": "out-of-period", "fix": "",
                                 "fault": True})

    # A station that sends no log is good where two logs or more hold it (in
    # any line), else unique.
    held = {}
    for c in senders:
        for l in lines[c]:
            held.setdefault(l.get("logged_call", l["call"]), set()).add(c)
    for c in senders:
        for l in lines[c]:
            if l["status"] in ("good", "busted-exchange") and not sends[l["call"]]:
                l["status"] = "good" if len(held[l["call"]]) >= 2 else "unique"

    logs = os.path.join(args.dir, "logs")
    os.makedirs(logs, exist_ok=True)
    truth = ["callsign,line,status,corrected_call"]
    for k, c in enumerate(senders):
        offset = rnd.choice([2, 3, -4, 6, -7]) if rnd.random() < 0.05 else 0  # a clock minutes off
        version3 = k % 3 != 0
        eol = "\n" if k % 4 == 1 else "\r\n"
        head = ["START-OF-LOG: " + ("3.0" if version3 else "2.0"), "CALLSIGN: " + c]
        if version3:
            head += ["CATEGORY-OPERATOR: SINGLE-OP", "CATEGORY-BAND: ALL", "CATEGORY-MODE: MIXED"]
        else:
            head += ["CATEGORY: SOABAM"]
        head += ["CLAIMED-SCORE: %d" % (len(lines[c]) * 3), "CONTEST: TRIATHLON-DX-CONTEST",
                 "CREATED-BY: make_contest.py", "NAME: Operator of " + c]
        body = []
        for l in sorted(lines[c], key=lambda l: l["minute"]):
            date, time = when(l["minute"] + offset)
            rst = "59" if l["mode"] == "PH" else "599"
            tag = "X-QSO:" if l.get("x_qso") else "QSO:"
            body.append((l, "%s %5d %s %s %s %-13s %s %03d    %-13s %s %03d" % (
                tag, l["freq"], l["mode"], date, time, c, rst, l["serial"], l.get("logged_call", l["call"]), rst,
                l.get("rcvd_logged", l["rcvd"]))))
        text_lines = head + [b for _, b in body] + ["END-OF-LOG:"]
        with open(os.path.join(logs, c.replace("/", "_") + ".log"), "w", newline="") as f:
            f.write(eol.join(text_lines) + eol)
        for n, (l, _) in enumerate(body, len(head) + 1):
            truth.append("%s,%d,%s,%s" % (c, n, l["status"], l["fix"]))
    with open(os.path.join(args.dir, "truth.csv"), "w") as f:
        f.write("\n".join(truth) + "\n")
    end = START + datetime.timedelta(minutes=MINUTES - 1)
    with open(os.path.join(args.dir, "period.txt"), "w") as f:
        f.write(START.strftime("%Y-%m-%d %H%M") + "\n" + end.strftime("%Y-%m-%d %H%M") + "\n")


if __name__ == "__main__":
    main()
