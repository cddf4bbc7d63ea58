#!/usr/bin/env python3
"""Simulates a whole TRIATHLON-DX-CONTEST: every entrant's Cabrillo log, and
the truth about every QSO line beside them.

Stations get real-looking calls from the super-check-partial list (Debian's
package hamradio-files). They work each other on six bands in CW, SSB and
RTTY over 48 hours, with serial numbers as the exchange. Each station works
in runs: a band and mode per block of 30 to 90 minutes, and two stations
make a QSO only when both are on that band and mode then. Then the errors
real operators make go in, in the proportions that published log-checking
reports show: busted calls (a character changed, two neighbours swapped, a
character dropped or added, a Morse slip on CW, /P or /M added or dropped,
two edits), busted serials (off by one, two digits swapped, another digit),
NILs, dupes, X-QSO lines, wrong-band entries, QSOs outside the period,
whole logs' clocks minutes off and clocks that jump inside a log, uniques
that are real stations and uniques that are nobody, and stations that send
no log, whose serials other logs miscopy. Real operators' habits besides:
a station worked twice because the other had not logged the first contact
(the first is a NIL, the second a dupe that confirms the other's line),
casual entrants with logs of two or three QSOs, a wrong band logged because
the logger still showed the band of the QSO before, reports copied wrong
(which the contest does not judge), and files without their first or last
line. Some logs are checklogs, some give a transmitter column, some are
Cabrillo 2.0 with the plug-in's categories (SOABAM, SOABCW, ...), some 3.0,
some with LF line ends only; every log has a valid set of categories. With
--out-of-time, logs of a TIME category also operate past their allowance.
The same seed always gives the same files, byte for byte.

  make_contest.py [--logs N] [--qsos Q] [--seed S] [--out-of-time] [--casual-offsets] DIR

DIR/logs/CALL.log holds the logs; DIR/truth.csv the status that each QSO line
must get (callsign,line,status,corrected_call,expected,kind,partner: the
other station's line of the QSO as CALL:LINE, when it logged one); DIR/period.txt
the period's first and last minute; DIR/checker-options.txt the further
options kvaro-check needs for this truth (empty without --out-of-time).
"""
import argparse
import datetime
import os
import random

SCP = "/usr/share/hamradio-files/MASTER.SCP"
START = datetime.datetime(2023, 6, 17, 12, 0)
MINUTES = 48 * 60
SLOT = 30  # a station's band and mode change only at these steps
SLOTS = MINUTES // SLOT
WINDOW = 5  # kvaro-check's default matching window
BANDS = [(1800, 1838, 1843, 1990), (3500, 3570, 3600, 3790), (7000, 7040, 7060, 7200),
         (14000, 14070, 14100, 14350), (21000, 21070, 21151, 21450), (28000, 28070, 28300, 29000)]
BAND_NAMES = ["160M", "80M", "40M", "20M", "15M", "10M"]
DAY_BANDS = [1, 3, 7, 12, 9, 5]  # how busy each band is by day, and by night (UTC)
NIGHT_BANDS = [5, 10, 12, 6, 1, 1]
MODES = ["CW", "PH", "RY"]
MODE_WEIGHTS = [45, 40, 15]
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
PORTABLE = ("/P", "/M")

# How often each error goes in, per QSO line of a log that is sent. The
# sources: the CQ WW UBN reports of single operators (ZS6AA's CQ WW CW 2007:
# 1.5 % busted calls, 0.5 % NILs, 0.4 % uniques; W4PA's: 1.5 %, 0.2 %,
# 0.5 %), K9AY's Sweepstakes UBN report (exchange errors outnumber busted
# calls there), and the busiest logs of CQ WW CW 2016 (1.4 % to 10 % busts).
# A generated contest errs somewhat more, so that every kind is well
# represented: of all QSO lines, about 2.5 % busted calls, 2 % NILs and
# 1.5 % busted serials (the rates below apply to the lines that can still
# take an error, so they are a little higher).
P_BUSTED_CALL = 0.03
P_BUSTED_EXCHANGE = 0.018
P_NIL = 0.024
P_DUPE = 0.007
P_X_QSO = 0.003
P_WRONG_BAND = 0.004
P_WORKED_TWICE = 0.004
P_REPORT = 0.01  # a report copied wrong: 579 for 599
P_MET_AGAIN = 0.003  # each side logged one of two meetings on the band: two NILs
P_JITTER = 0.08  # one side's minute one off the other's, as logs of one QSO often are
P_NOLOG_EXCHANGE = 0.02  # of the lines with a station that sent no log
CALL_BUSTS = [("call-substitution", 35), ("call-transposition", 12), ("call-dropped", 14),
              ("call-added", 8), ("call-morse", 15), ("call-portable-added", 4),
              ("call-two-edits", 12)]
SERIAL_BUSTS = [("serial-off-by-one", 50), ("serial-swapped-digits", 25), ("serial-other", 25)]

MORSE = dict(zip(ALPHABET + "/", [
    ".-", "-...", "-.-.", "-..", ".", "..-.", "--.", "....", "..", ".---", "-.-", ".-..", "--", "-.",
    "---", ".--.", "--.-", ".-.", "...", "-", "..-", "...-", ".--", "-..-", "-.--", "--..",
    "-----", ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----.",
    "-..-."]))
FROM_MORSE = {v: k for k, v in MORSE.items() if k != "/"}


def one_edit_apart(a, b):
    """As kvaro-check's OneEditApart: one character changed, added or dropped."""
    if len(a) > len(b):
        a, b = b, a
    if len(b) - len(a) > 1:
        return False
    i = 0
    while i < len(a) and a[i] == b[i]:
        i += 1
    if len(a) == len(b):
        return i < len(a) and a[i + 1:] == b[i + 1:]
    return a[i:] == b[i + 1:]


def morse_similar(a, b):
    """As kvaro-check's MorseSimilar: the same dits and dahs, or one apart."""
    x, y = "".join(MORSE.get(c, "") for c in a), "".join(MORSE.get(c, "") for c in b)
    return x == y or one_edit_apart(x, y)


def shaped(call):
    return (3 <= len(call) <= 15 and call[0] != "/" and call[-1] != "/"
            and any(c.isdigit() for c in call) and any(c.isalpha() for c in call))


def scp_lists():
    with open(SCP, encoding="latin-1") as f:
        calls = [line.strip().upper() for line in f if line.strip() and not line.startswith("#")]
    return sorted({c for c in calls if "/" not in c and 4 <= len(c) <= 8}), set(calls)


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


def pick(rnd, weighted):
    total = sum(w for _, w in weighted)
    r = rnd.random() * total
    for item, w in weighted:
        r -= w
        if r < 0:
            return item
    return weighted[-1][0]


def bust_call(rnd, call, kind, taken, stations):
    """The call as miscopied in the way `kind` names, or None."""
    for _ in range(60):
        n = len(call)
        i = rnd.randrange(n)
        if kind == "call-substitution":
            new = call[:i] + rnd.choice(ALPHABET) + call[i + 1:]
        elif kind == "call-transposition":
            if i + 1 >= n or call[i] == call[i + 1] or "/" in call[i:i + 2]:
                continue
            new = call[:i] + call[i + 1] + call[i] + call[i + 2:]
        elif kind == "call-dropped":
            new = call[:i] + call[i + 1:]
        elif kind == "call-added":
            new = call[:i] + rnd.choice(ALPHABET) + call[i:]
        elif kind == "call-morse":
            # A character heard as two, or two as one (I as EE, 5 as HE, TT
            # as M), with at most one dit or dah heard wrong.
            if rnd.random() < 0.5:
                code = MORSE[call[i]]
                if len(code) < 2:
                    continue
                cut = rnd.randrange(1, len(code))
                x, y = FROM_MORSE.get(code[:cut]), FROM_MORSE.get(code[cut:])
                if not x or not y:
                    continue
                new = call[:i] + x + y + call[i + 1:]
            else:
                if i + 1 >= n or "/" in call[i:i + 2]:
                    continue
                z = FROM_MORSE.get(MORSE[call[i]] + MORSE[call[i + 1]])
                if not z:
                    continue
                new = call[:i] + z + call[i + 2:]
            if not morse_similar(new, call) or one_edit_apart(new, call):
                continue
        elif kind == "call-portable-added":
            if "/" in call:
                return None
            new = call + rnd.choice(PORTABLE)
        elif kind == "call-portable-dropped":
            new = call.split("/")[0]
            return new if new not in stations and new != call else None
        elif kind == "call-two-edits":
            j = rnd.randrange(n)
            if abs(i - j) < 2 or "/" in (call[i], call[j]):
                continue
            new = list(call)
            new[i], new[j] = rnd.choice(ALPHABET), rnd.choice(ALPHABET)
            new = "".join(new)
            if one_edit_apart(new, call) or morse_similar(new, call) or sum(
                    a != b for a, b in zip(new, call)) != 2:
                continue
        else:
            raise ValueError(kind)
        if new != call and shaped(new) and new not in taken:
            taken.add(new)
            return new
    return None


def bust_serial(rnd, value, kind):
    if kind == "serial-off-by-one":
        new = value + rnd.choice([-1, 1])
    elif kind == "serial-swapped-digits":
        text = "%03d" % value
        i = rnd.randrange(len(text) - 1)
        new = int(text[:i] + text[i + 1] + text[i] + text[i + 2:])
    else:
        text = list("%03d" % value)
        i = rnd.randrange(len(text))
        text[i] = rnd.choice([d for d in "0123456789" if d != text[i]])
        new = int("".join(text))
    return new if new != value and new > 0 else None


class Line:
    """One QSO line of one station's log: the truth, and what was logged."""
    __slots__ = ("minute", "band", "mode", "call", "freq", "serial", "rcvd", "partner", "status", "kind",
                 "fix", "expected", "logged_call", "logged_rcvd", "logged_band", "logged_freq", "shift",
                 "x_qso", "fault", "pos", "logged_rst", "number", "jitter")

    def __init__(self, minute, band, mode, call, f):
        self.minute, self.band, self.mode, self.call, self.freq = minute, band, mode, call, f
        self.serial = self.rcvd = self.shift = 0
        self.partner = self.logged_call = self.logged_rcvd = self.logged_band = self.logged_freq = None
        self.logged_rst = self.number = None
        self.jitter = 0
        self.status, self.kind, self.fix, self.expected = "good", "", "", ""
        self.x_qso = self.fault = False
        self.pos = 0


def categories(rnd, k):
    """A log's Cabrillo version and its CATEGORY-* values."""
    c = {"version3": k % 3 != 0, "operator": "SINGLE-OP", "band": "ALL", "mode": "MIXED", "power": "HIGH",
         "assisted": "NON-ASSISTED", "transmitter": "ONE", "time": "", "two_tx": False}
    r = rnd.random()
    c["mode"] = "MIXED" if r < 0.55 else "CW" if r < 0.8 else "SSB" if r < 0.95 else "RTTY"
    c["power"] = pick(rnd, [("HIGH", 45), ("LOW", 45), ("QRP", 10)])
    if not c["version3"]:
        if rnd.random() < 0.05:
            c["operator"], c["mode"] = "CHECKLOG", "MIXED"
        return c
    c["assisted"] = "ASSISTED" if rnd.random() < 0.4 else "NON-ASSISTED"
    r = rnd.random()
    if r < 0.06 or k % 17 == 4:
        c["operator"] = "CHECKLOG"
    elif r < 0.24:
        c["operator"], c["assisted"] = "MULTI-OP", "ASSISTED"
        c["transmitter"] = pick(rnd, [("ONE", 50), ("TWO", 30), ("UNLIMITED", 20)])
        c["two_tx"] = c["transmitter"] == "TWO"
    else:
        if rnd.random() < 0.12:
            c["band"] = rnd.choice(["80M", "40M", "20M", "15M"])
        elif rnd.random() < 0.05 or k % 23 == 8:
            c["time"] = rnd.choice(["6-HOURS", "12-HOURS"])
    if k % 29 == 11 and c["operator"] != "CHECKLOG":
        c["operator"], c["assisted"], c["band"], c["time"] = "MULTI-OP", "ASSISTED", "ALL", ""
        c["transmitter"], c["two_tx"] = "TWO", True
    return c


def header(c, call, claimed):
    head = ["START-OF-LOG: " + ("3.0" if c["version3"] else "2.0"), "CALLSIGN: " + call]
    if c["version3"]:
        mode = c["mode"]
        head += ["CATEGORY-OPERATOR: " + c["operator"], "CATEGORY-ASSISTED: " + c["assisted"],
                 "CATEGORY-BAND: " + c["band"], "CATEGORY-MODE: " + mode, "CATEGORY-POWER: " + c["power"]]
        if c["operator"] != "CHECKLOG":
            head.append("CATEGORY-TRANSMITTER: " + c["transmitter"])
        if c["time"]:
            head.append("CATEGORY-TIME: " + c["time"])
    elif c["operator"] == "CHECKLOG":
        head.append("CATEGORY: CHECKLOG")
    else:  # the plug-in's own 2.0 categories
        head.append("CATEGORY: " + {"MIXED": "SOABAM", "CW": "SOABCW", "SSB": "SOABSSB", "RTTY": "SOABRTTY"}[c["mode"]])
    return head + ["CLAIMED-SCORE: %d" % claimed, "CONTEST: TRIATHLON-DX-CONTEST",
                   "CREATED-BY: make_contest.py", "NAME: Operator of " + call]


def schedule(rnd, c, hot, active):
    """A (band, mode) for each slot of the contest, None where the station is off."""
    modes = {"MIXED": [0, 1, 2], "CW": [0], "SSB": [1], "RTTY": [2]}[c["mode"]]
    bands = list(range(len(BANDS))) if c["band"] == "ALL" else [BAND_NAMES.index(c["band"])]
    plan = [None] * SLOTS
    slot = 0
    while slot < SLOTS:
        length = rnd.randint(1, 3)
        hot_band, hot_mode = hot[slot]
        day = 6 <= (12 + slot * SLOT // 60) % 24 < 18
        weights = DAY_BANDS if day else NIGHT_BANDS
        band = hot_band if hot_band in bands and rnd.random() < 0.5 else \
            pick(rnd, [(b, weights[b]) for b in bands])
        mode = hot_mode if hot_mode in modes and rnd.random() < 0.5 else \
            pick(rnd, [(m, MODE_WEIGHTS[m]) for m in modes])
        for s in range(slot, min(SLOTS, slot + length)):
            if active is None or s in active:
                plan[s] = (band, mode)
        slot += length
    return plan


def operating_slots(rnd, hours, extra):
    """The slots a log of a TIME category operates: two periods making up
    its hours apart by 90 minutes or more, and with `extra` a third one,
    past the allowance, after another such break."""
    total = hours * 60 // SLOT
    first = rnd.randint(2, total - 2)
    lengths = [first, total - first] + ([rnd.randint(3, 5)] if extra else [])
    slots, s = set(), rnd.randint(1, 12)
    for length in lengths:
        slots.update(range(s, s + length))
        s += length + rnd.randint(3, 8)
    return slots


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--logs", type=int, default=60, help="stations that send a log")
    parser.add_argument("--qsos", type=int, default=120, help="QSO lines per log, on average")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--casual-offsets", action="store_true",
                        help="more casual entrants, half of them with a clock minutes off (for measuring "
                             "how much evidence a clock needs)")
    parser.add_argument("--out-of-time", action="store_true",
                        help="TIME-category logs also operate past their allowance (kvaro-check --operating-time)")
    args = parser.parse_args()
    rnd = random.Random(args.seed)

    calls, known = scp_lists()
    silent = max(2, args.logs // 10)  # stations that work others but send no log
    picked = rnd.sample(calls, args.logs + silent + max(4, args.logs // 10))
    real_uniques = picked[args.logs + silent:]  # real stations that only one log works
    stations = picked[:args.logs + silent]
    for k in range(args.logs):  # a few portable entrants
        if rnd.random() < 0.03 or k % 31 == 9:
            stations[k] += rnd.choice(PORTABLE)
    station_set = set(stations)
    taken = set(known) | station_set | {s.split("/")[0] for s in stations}
    senders = stations[:args.logs]
    n_st = len(stations)
    sends = [i < args.logs for i in range(n_st)]
    names = list(stations)  # every call a line names; QSO lines hold its index

    def name(call):
        names.append(call)
        sends.append(False)
        return len(names) - 1
    cats = [categories(rnd, k) for k in range(args.logs)] + \
        [dict(categories(rnd, 3), operator="SINGLE-OP", band="ALL", mode="MIXED", time="", two_tx=False)
         for _ in range(silent)]
    timed = [bool(c["time"]) for c in cats]
    # Casual entrants: two or three QSOs, a log of a single operator.
    casual = [k < args.logs and k % (7 if args.casual_offsets else 19) == (3 if args.casual_offsets else 13)
              and not timed[k] and cats[k]["operator"] != "CHECKLOG" for k in range(n_st)]

    # Each station's runs, and who is on which band and mode when.
    hot = [(pick(rnd, [(b, (DAY_BANDS if 6 <= (12 + s * SLOT // 60) % 24 < 18 else NIGHT_BANDS)[b])
                        for b in range(len(BANDS))]), pick(rnd, list(zip(range(3), MODE_WEIGHTS))))
           for s in range(SLOTS)]
    plans = []
    for i in range(n_st):
        c = cats[i]
        active = operating_slots(rnd, int(c["time"].split("-")[0]), args.out_of_time) if c["time"] else None
        plans.append(schedule(rnd, c, hot, active))
    on_air = [{} for _ in range(SLOTS)]
    for i, plan in enumerate(plans):
        for s, bm in enumerate(plan):
            if bm is not None:
                on_air[s].setdefault(bm, []).append(i)

    # The QSOs, each side with its own line.
    lines = [[] for _ in range(n_st)]
    worked = set()
    pairs = args.logs * args.qsos // 2
    made = attempts = 0
    # Logs of a TIME category make their QSOs in the hours they operate.
    timed_ids = [i for i in range(n_st) if timed[i]]
    timed_share = min(0.3, 6.0 * len(timed_ids) / n_st)
    while made < pairs and attempts < 6 * pairs + 1000:
        attempts += 1
        a = timed_ids[rnd.randrange(len(timed_ids))] if timed_ids and rnd.random() < timed_share else \
            rnd.randrange(n_st)
        minute = rnd.randrange(MINUTES)
        slot = minute // SLOT
        bm = plans[a][slot]
        if bm is None:
            continue
        group = on_air[slot][bm]
        b = group[rnd.randrange(len(group))]
        if b == a or not (sends[a] or sends[b]):
            continue
        key = ((min(a, b) * n_st + max(a, b)) * 6 + bm[0]) * 3 + bm[1]
        if key in worked:
            continue
        worked.add(key)
        made += 1
        band, mode = bm[0], MODES[bm[1]]
        f = freq(rnd, band, mode)
        la, lb = Line(minute, band, mode, b, f), Line(minute, band, mode, a, f)
        la.partner, lb.partner = lb, la
        lines[a].append(la)
        lines[b].append(lb)

    # Casual entrants keep two or three of their QSOs; the others were never made.
    for i in range(n_st):
        if not casual[i] or len(lines[i]) <= 3:
            continue
        keep = set(rnd.sample(range(len(lines[i])), rnd.randint(2, 3)))
        for k, l in enumerate(lines[i]):
            if k not in keep:
                lines[l.call].remove(l.partner)
        lines[i] = [l for k, l in enumerate(lines[i]) if k in keep]

    # Serial numbers in time order; a station that sends no log also worked
    # stations that send none, so its serials have gaps.
    for i in range(n_st):
        lines[i].sort(key=lambda l: (l.minute, l.call))
        n = 0
        for l in lines[i]:
            n += 1 if sends[i] or rnd.random() < 0.4 else 1 + rnd.randint(1, 4)
            l.serial = n
    for i in range(n_st):
        for l in lines[i]:
            l.rcvd = l.partner.serial

    # Logs of a TIME category: with --out-of-time, the lines past the
    # allowance (off-times of 60 minutes or more end an operating period;
    # lines within a few minutes of the boundary are left out, since ways of
    # measuring a period differ by a minute per period). Other errors stay
    # out of these logs.
    for i in range(args.logs):
        if not timed[i]:
            continue
        allowance = int(cats[i]["time"].split("-")[0]) * 60
        used, first, last, keep = 0, None, None, []
        for l in lines[i]:
            l.fault = l.partner.fault = True
            # The periods as the log shows them: a line left out counts for
            # none.
            u, f = used, first
            if last is not None and l.minute - last >= 60:
                u += last - f
                f = None
            if f is None:
                f = l.minute
            spent = u + l.minute - f
            if allowance - 5 <= spent <= allowance + 10:
                lines[l.call].remove(l.partner)
                continue
            if spent > allowance + 10:
                l.status = l.kind = "out-of-time"
            used, first, last = u, f, l.minute
            keep.append(l)
        lines[i] = keep

    jumped = {}  # log: the first and last minute of its block of a jumped clock, and the jump
    # Clocks that jump inside a log: a stretch of 6 to 15 lines, or the rest
    # of the log from some line on, an hour or a day off (a date not
    # advanced at midnight); every partner of the stretch sent a log.
    for i in range(args.logs):
        if timed[i] or not (i % 20 == 5 or rnd.random() < 0.03):
            continue
        ls = lines[i]
        for _ in range(50):
            if len(ls) < 12:
                break
            start = rnd.randrange(len(ls) - 6)
            end = len(ls) if len(ls) - start <= 20 and rnd.random() < 0.5 else \
                min(len(ls), start + rnd.randint(6, 15))
            block = ls[start:end]
            jump = rnd.choice([60, -60, -1440, 1440])
            if end - start < 6 or any(l.fault or l.partner.fault or not sends[l.call] for l in block):
                continue
            if not all(20 <= l.minute + jump < MINUTES - 20 for l in block):
                continue
            if jump == -1440 and block[0].minute < 36 * 60 or jump == 1440 and block[-1].minute >= 12 * 60:
                continue
            jumped[i] = (block[0].minute, block[-1].minute, jump)
            for l in block:
                l.shift, l.kind = jump, "clock-jump"
                l.fault = l.partner.fault = True
            break

    def met_again(l):
        """This station logged the QSO; the other logged only a second meeting on the band
        and mode 20 to 60 minutes later, which this one did not log: each line is a NIL."""
        p = l.partner
        later = l.minute + rnd.randint(20, 60)
        if later >= MINUTES:
            return False
        p.minute = later
        l.status = p.status = "nil"
        l.kind = p.kind = "met-again-nil"
        p.partner = l.partner = None
        return True

    # Errors, at most one per QSO, always on a line of a log that is sent.
    for i in range(args.logs):
        for l in list(lines[i]):
            p = l.partner
            if p is None or l.fault or p.fault or not sends[l.call]:
                continue
            r = rnd.random()
            if r < P_BUSTED_CALL:
                sent = names[l.call]
                kind = "call-portable-dropped" if "/" in sent and rnd.random() < 0.6 else pick(
                    rnd, [(k, w) for k, w in CALL_BUSTS if k != "call-morse" or l.mode == "CW"])
                new = bust_call(rnd, sent, kind, taken, station_set)
                if new is None:
                    continue
                l.logged_call, l.status, l.fix, l.kind = new, "busted-call", sent, kind
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE:
                kind = pick(rnd, SERIAL_BUSTS)
                new = bust_serial(rnd, l.rcvd, kind)
                if new is None:
                    continue
                l.logged_rcvd, l.status, l.expected, l.kind = new, "busted-exchange", str(l.rcvd), kind
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL:
                lines[l.call].remove(p)  # NIL: the other log lacks it
                l.status = l.kind = "nil"
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL + P_DUPE:
                later = l.minute + rnd.randint(1, 20)
                if later >= MINUTES:
                    continue
                copy = Line(later, l.band, l.mode, l.call, l.freq)
                copy.serial, copy.rcvd, copy.partner = l.serial, l.rcvd, p
                copy.status = copy.kind = "dupe"
                copy.fault = True
                lines[i].append(copy)
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL + P_DUPE + P_X_QSO:
                l.x_qso = True
                l.status = l.kind = "x-qso"
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL + P_DUPE + P_X_QSO + P_WORKED_TWICE:
                # The other station did not log the first contact, so this
                # one worked it again a few minutes later: the first line is
                # a NIL, the second a dupe that the other's line confirms.
                gap = rnd.randint(1, 4)
                if l.minute - gap < 0 or casual[i]:
                    continue
                first = Line(l.minute - gap, l.band, l.mode, l.call, l.freq)
                first.serial, first.rcvd = l.serial, l.rcvd
                first.status, first.kind, first.fault = "nil", "worked-twice-nil", True
                l.status, l.kind = "dupe", "worked-twice-dupe"
                p.kind = "worked-twice-confirmed"
                lines[i].append(first)
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL + P_DUPE + P_X_QSO + P_WORKED_TWICE + P_REPORT:
                l.logged_rst = rnd.choice(["57", "58", "55"] if l.mode == "PH" else ["579", "589", "559"])
                l.kind = "report-miscopied"
            elif r < P_BUSTED_CALL + P_BUSTED_EXCHANGE + P_NIL + P_DUPE + P_X_QSO + P_WORKED_TWICE + P_REPORT + \
                    (0.3 if casual[i] or casual[l.call] else P_MET_AGAIN):
                if not met_again(l):
                    continue
            else:
                continue
            l.fault = p.fault = True

    # Uniques: real stations that only this log worked (good, since the
    # super-check-partial list has them) and calls of nobody; QSOs outside
    # the period.
    for i in range(args.logs):
        if timed[i]:
            continue
        for _ in range(max(1, args.qsos // 100)):
            minute = rnd.randrange(15, MINUTES - 15)
            bm = plans[i][minute // SLOT]
            if bm is not None and rnd.random() < 0.5:
                nobody = bust_call(rnd, rnd.choice(stations).split("/")[0], "call-substitution", taken, station_set)
                if nobody:
                    l = Line(minute, bm[0], MODES[bm[1]], name(nobody), freq(rnd, bm[0], MODES[bm[1]]))
                    l.rcvd, l.status, l.kind, l.fault = rnd.randint(1, 999), "unique", "unique", True
                    lines[i].append(l)
            minute = rnd.randrange(15, MINUTES - 15)
            bm = plans[i][minute // SLOT]
            if bm is not None and real_uniques and rnd.random() < 0.3:
                l = Line(minute, bm[0], MODES[bm[1]], name(real_uniques.pop()), freq(rnd, bm[0], MODES[bm[1]]))
                l.rcvd, l.kind, l.fault = rnd.randint(1, 999), "unique-real", True
                lines[i].append(l)
            if rnd.random() < 0.3:
                band, mode = rnd.randrange(len(BANDS)), rnd.choice(MODES)
                l = Line(-rnd.randint(30, 300), band, mode, rnd.randrange(args.logs, n_st),
                         freq(rnd, band, mode))
                l.rcvd, l.status, l.kind, l.fault = rnd.randint(1, 999), "out-of-period", "out-of-period", True
                lines[i].append(l)

    # Each log in the order it is written: by the time the QSO was made.
    for i in range(args.logs):
        lines[i].sort(key=lambda l: (l.minute, l.call))
        for n, l in enumerate(lines[i]):
            l.pos = n

    def neighbours_on(i, l):
        """The lines before and after l in log i are on l's band, as logged, with a clock as the rest."""
        ls = lines[i]
        if l.pos == 0 or l.pos + 1 >= len(ls):
            return False
        return all(n.minute >= 0 and n.logged_band is None and n.band == l.band and n.shift == 0
                   and not n.x_qso for n in (ls[l.pos - 1], ls[l.pos + 1]))

    def band_before(i, l):
        """The line before l in log i when the station came to l's band from another with it
        and stayed on l's band for the line after: the logger may still show the band before."""
        ls = lines[i]
        if l.pos == 0 or l.pos + 1 >= len(ls):
            return None
        before, after = ls[l.pos - 1], ls[l.pos + 1]
        if before.band == l.band or after.band != l.band or before.minute < 0 or l.minute - before.minute > 30:
            return None
        if any(n.logged_band is not None or n.shift or n.x_qso for n in (before, after)):
            return None
        return before

    # Wrong-band entries: one side logs another band, while the other side
    # stays on the band the QSO was made on. Either the logger still showed
    # the band of the QSO before (the band and frequency of that QSO), or
    # the operator typed another band in the middle of a run.
    for i in range(args.logs):
        for l in lines[i]:
            p = l.partner
            # The band of the QSO before: only where the station just changed bands.
            chance = P_WRONG_BAND * (12 if band_before(i, l) is not None else 1)
            if l.fault or p is None or p.fault or not sends[l.call] or rnd.random() >= chance:
                continue
            if not neighbours_on(l.call, p):
                continue
            before = band_before(i, l)
            a, b = min(i, l.call), max(i, l.call)
            if before is not None and rnd.random() < 0.5:
                band, f, kind = before.band, before.freq, "wrong-band-stale"
            elif neighbours_on(i, l):
                band = l.band + rnd.choice([-1, 1])
                f, kind = (freq(rnd, band, l.mode) if 0 <= band < len(BANDS) else 0), "wrong-band"
            else:
                continue
            if not 0 <= band < len(BANDS) or ((a * n_st + b) * 6 + band) * 3 + MODES.index(l.mode) in worked:
                continue
            l.logged_band, l.logged_freq = band, f
            l.status, l.kind = "wrong-band", kind
            l.fault = p.fault = True

    # QSOs that both logs hold without a fault: one side's minute one off.
    for i in range(args.logs):
        for l in lines[i]:
            p = l.partner
            if p is None or l.fault or p.fault or not sends[l.call] or l.call < i or l.shift or p.shift:
                continue
            if rnd.random() < P_JITTER and 1 <= p.minute < MINUTES - 1:
                p.jitter = rnd.choice([-1, 1])

    # Stations that sent no log: some serials they sent miscopied. Where
    # the wrong serial still fits between the serials that others copied
    # before and after, no log can show it: the kind says undetectable.
    # Wrong serials that are neither plainly out of the sequence nor
    # plainly inside it are not made; one that is out of it but would fit
    # were its neighbour the wrong one is ambiguous.
    for s in range(args.logs, n_st):
        seen = [l.partner for l in lines[s]]  # in time order
        wrong = set()
        for k, l in enumerate(seen):
            if l.fault or len(seen) < 3 or rnd.random() >= P_NOLOG_EXCHANGE or k - 1 in wrong or k + 1 in wrong:
                continue
            kind = pick(rnd, SERIAL_BUSTS)
            new = bust_serial(rnd, l.rcvd, kind)
            if new is None:
                continue
            before = seen[k - 1].rcvd if k > 0 else 0
            after = seen[k + 1].rcvd if k + 1 < len(seen) else None
            fits = before < new and (after is None or new < after)
            earlier = [o.rcvd for j, o in enumerate(seen) if j not in wrong and o.minute < l.minute - WINDOW]
            later = [o.rcvd for j, o in enumerate(seen) if j not in wrong and o.minute > l.minute + WINDOW]
            out = (earlier and new < max(earlier)) or (later and new > min(later))
            if fits == bool(out):
                continue
            # Out of the sequence, but it would fit if the neighbour it
            # contradicts were the wrong one: no log can tell which it is.
            earlier.sort()
            later.sort()
            ambiguous = not fits and (
                (earlier and new < earlier[-1] and (len(earlier) < 2 or new > earlier[-2])
                 and (not later or new < later[0])) or
                (later and new > later[0] and (len(later) < 2 or new < later[1])
                 and (not earlier or new > earlier[-1])))
            wrong.add(k)
            l.logged_rcvd, l.status, l.expected = new, "busted-exchange", str(l.rcvd)
            l.kind = "nolog-" + kind + ("-undetectable" if fits else "-ambiguous" if ambiguous else "")
            l.fault = True

    holders = [len({o.call for o in lines[s]}) for s in range(n_st)]  # how many logs hold each station
    logs = os.path.join(args.dir, "logs")
    os.makedirs(logs, exist_ok=True)
    truth = ["callsign,line,status,corrected_call,expected,kind,partner"]
    for i in range(args.logs):
        c, call, cat = lines[i], stations[i], cats[i]
        offset = rnd.choice([2, 3, -4, 6, -7]) if (rnd.random() < 0.05 and not casual[i] or
                                                   casual[i] and args.casual_offsets and rnd.random() < 0.5) \
            and not timed[i] else 0
        eol = "\n" if i % 4 == 1 else "\r\n"
        head = header(cat, call, len(c) * 3)
        if i % 37 == 17:  # a file whose first line was lost
            head = head[1:]
        for n, l in enumerate(c, len(head) + 1):
            l.number = n
        held = {}
        if cat["operator"] == "CHECKLOG":
            plain = "checklog"
        elif offset:
            plain = "clock-offset"
        elif cat["two_tx"]:
            plain = "transmitter"
        else:
            plain = "good"
        body = []
        for l in c:
            # A line made later inside a block of a jumped clock has that clock too.
            lo, hi, jump = jumped.get(i, (0, -1, 0))
            shift = l.shift or (jump if lo <= l.minute <= hi else 0)
            date, time = when(l.minute + offset + shift + l.jitter)
            band = l.band if l.logged_band is None else l.logged_band
            rst = "59" if l.mode == "PH" else "599"
            rcvd_rst = l.logged_rst or rst
            tag = "X-QSO:" if l.x_qso else "QSO:"
            rcvd = l.rcvd if l.logged_rcvd is None else l.logged_rcvd
            worked_call = l.logged_call or names[l.call]
            text = "%s %5d %s %s %s %-13s %s %03d    %-13s %s %03d" % (
                tag, l.freq if l.logged_freq is None else l.logged_freq, l.mode, date, time, call, rst,
                l.serial, worked_call, rcvd_rst, rcvd)
            if cat["two_tx"]:
                text += " %d" % (band % 2)
            body.append(text)
            if not l.kind:
                if not sends[l.call]:
                    l.kind = "nolog" if holders[l.call] >= 2 else "nolog-one-log"
                elif casual[i]:
                    l.kind = "casual"
                else:
                    l.kind = plain
        tail = [] if i % 41 == 23 else ["END-OF-LOG:"]  # a file whose last line was lost
        with open(os.path.join(logs, call.replace("/", "_") + ".log"), "w", newline="") as f:
            f.write(eol.join(head + body + tail) + eol)
    for i in range(args.logs):
        for l in lines[i]:
            p = l.partner
            partner = "%s:%d" % (stations[l.call], p.number) if p is not None and p.number is not None else ""
            truth.append("%s,%d,%s,%s,%s,%s,%s" % (stations[i], l.number, l.status, l.fix,
                                                   l.expected, l.kind, partner))
    with open(os.path.join(args.dir, "truth.csv"), "w") as f:
        f.write("\n".join(truth) + "\n")
    end = START + datetime.timedelta(minutes=MINUTES - 1)
    with open(os.path.join(args.dir, "period.txt"), "w") as f:
        f.write(START.strftime("%Y-%m-%d %H%M") + "\n" + end.strftime("%Y-%m-%d %H%M") + "\n")
    with open(os.path.join(args.dir, "checker-options.txt"), "w") as f:
        f.write("--operating-time\n" if args.out_of_time else "")


if __name__ == "__main__":
    main()
