#!/usr/bin/env python3
"""Compares kvaro-check's qsos.csv with the generator's truth.csv.

For every status and every kind of line the generator made: how many there
are, how many the checker found (a busted call with the right corrected
call; a busted exchange, where qsos.csv has an `expected` column, with the
serial that was sent, except for stations that sent no log, whose serial
the checker can only estimate); how many lines the checker gave a status
the truth does not give (false positives, per status); and the symmetry of
checking: when A's line is good and matched to B's line, B's line is good,
a busted call or exchange (B miscopied), wrong-band (B logged another band),
out-of-time (B made the QSO past its hours), a dupe or out-of-period in B's
own log (a line confirms whatever its own status) or an X-QSO line, and it
names A's line back; and of the wrong-band lines, how often the side that
logged the right band keeps its QSO (the truth's partner column).

Kinds ending in -undetectable (a wrong serial of a station that sent no log
that still fits between the serials others copied before and after) and in
-ambiguous (one that would fit if the neighbouring serial it contradicts
were the wrong one): the truth itself cannot be read from the logs there;
they are counted apart and have no floor, and
so does out-of-time unless the checker ran with --operating-time (pass
--operating-time here too). With --min-found (98 when given without a
value) every other kind must be found at that rate; with --min-good the
plain good lines must stay good at that rate. Exits 1 when a rate is below
its floor or checking is not symmetric.

  compare_truth.py TRUTH.csv QSOS.csv [--min-found [P]] [--min-good P] [--operating-time]
"""
import argparse
import collections
import csv
import sys


def same_serial(a, b):
    a, b = a.strip(), b.strip()
    return a == b or (a.isdigit() and b.isdigit() and int(a) == int(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth")
    parser.add_argument("qsos")
    parser.add_argument("--min-found", type=float, nargs="?", const=98.0, default=0.0,
                        help="percent of each injected kind found (98 when given without a value)")
    parser.add_argument("--min-good", type=float, default=0.0, help="percent of the plain good QSOs kept good")
    parser.add_argument("--operating-time", action="store_true",
                        help="the checker ran with --operating-time: out-of-time lines have a floor too")
    args = parser.parse_args()

    with open(args.truth, newline="") as f:
        truth = {(r["callsign"], r["line"]): r for r in csv.DictReader(f)}
    with open(args.qsos, newline="") as f:
        reader = csv.DictReader(f)
        has_expected = "expected" in (reader.fieldnames or [])
        rows = {(r["callsign"], r["line"]): r for r in reader}

    total, found = collections.Counter(), collections.Counter()
    kind_total, kind_found, kind_status = collections.Counter(), collections.Counter(), {}
    flagged, false = collections.Counter(), collections.Counter()
    for key, t in truth.items():
        status, kind = t["status"], t.get("kind") or t["status"]
        kind_status[kind] = status
        total[status] += 1
        kind_total[kind] += 1
        row = rows.get(key)
        ok = row is not None and row["status"] == status
        if ok and status == "busted-call":
            ok = row["corrected_call"] == t["corrected_call"]
        if ok and status == "busted-exchange" and has_expected and not kind.startswith("nolog-"):
            ok = same_serial(row["expected"], t.get("expected", ""))
        if ok:
            found[status] += 1
            kind_found[kind] += 1
    # The serial sequences of stations without a log: of the lines worked
    # with such a station that the checker calls busted-exchange, how many
    # the truth calls so (precision), and of the wrong serials it could tell,
    # how many it found (recall).
    sequence_flagged = sequence_right = sequence_wrong = sequence_found = 0
    for key, row in rows.items():
        flagged[row["status"]] += 1
        t = truth.get(key)
        if t is None or t["status"] != row["status"]:
            false[row["status"]] += 1
        if t is not None and (t.get("kind") or "").startswith("nolog"):
            told = t["status"] == "busted-exchange" and not t["kind"].endswith("-undetectable")
            sequence_wrong += told
            if row["status"] == "busted-exchange":
                sequence_flagged += 1
                sequence_right += t["status"] == "busted-exchange"
                sequence_found += told

    asymmetric = 0
    for (call, line), row in rows.items():
        if row["status"] != "good" or not row["matched_callsign"]:
            continue
        other = rows.get((row["matched_callsign"], row["matched_line"]))
        if not other or other["status"] not in ("good", "busted-call", "busted-exchange", "wrong-band", "x-qso",
                                                "out-of-time", "dupe", "out-of-period") or \
                (other["status"] != "x-qso" and (other["matched_callsign"], other["matched_line"]) != (call, line)):
            asymmetric += 1

    # Wrong band: the side that logged the band right keeps its QSO.
    innocent = innocent_kept = 0
    for key, t in truth.items():
        if t["status"] != "wrong-band" or not t.get("partner"):
            continue
        call, line = t["partner"].rsplit(":", 1)
        right = truth.get((call, line))
        row = rows.get((call, line))
        innocent += 1
        innocent_kept += row is not None and right is not None and row["status"] == right["status"]

    def floor_of(kind):
        if kind.endswith(("-undetectable", "-ambiguous")) or (kind == "out-of-time" and not args.operating_time):
            return None
        return args.min_good if kind == "good" else args.min_found

    failed = False
    print("%-16s %9s %9s %8s" % ("status", "injected", "found", "rate"))
    for status in sorted(total):
        print("%-16s %9d %9d %7.2f%%" % (status, total[status], found[status], 100.0 * found[status] / total[status]))
    print()
    print("%-42s %-16s %9s %9s %8s" % ("kind", "status", "injected", "found", "rate"))
    apart = []
    for kind in sorted(kind_total):
        floor = floor_of(kind)
        if floor is None:
            apart.append(kind)
            continue
        rate = 100.0 * kind_found[kind] / kind_total[kind]
        low = rate < floor
        failed = failed or low
        print("%-42s %-16s %9d %9d %7.2f%%%s" % (kind, kind_status[kind], kind_total[kind], kind_found[kind], rate,
                                                 "  BELOW %.1f%%" % floor if low else ""))
    if apart:
        print("without a floor (the truth is ambiguous there, or the checker needs --operating-time):")
        for kind in apart:
            print("%-42s %-16s %9d %9d %7.2f%%" % (kind, kind_status[kind], kind_total[kind], kind_found[kind],
                                                   100.0 * kind_found[kind] / kind_total[kind]))
    print()
    print("%-16s %9s %9s" % ("status given", "lines", "false"))
    for status in sorted(flagged):
        print("%-16s %9d %9d" % (status, flagged[status], false[status]))
    missing = sum(1 for key in truth if key not in rows)
    if missing:
        print("lines of the truth missing from qsos.csv: %d" % missing)
    print("good lines whose partner does not confirm them back: %d" % asymmetric)
    if innocent:
        rate = 100.0 * innocent_kept / innocent
        low = rate < args.min_found
        failed = failed or low
        print("wrong band: the side that logged the right band keeps its QSO in %d of %d (%.2f%%)%s" % (
            innocent_kept, innocent, rate, "  BELOW %.1f%%" % args.min_found if low else ""))
    if sequence_flagged or sequence_wrong:
        print("serial sequences of stations without a log: %d lines judged busted-exchange, %d rightly "
              "(precision %.2f%%); %d of the %d wrong serials that the logs can show found (%.2f%%)" % (
                  sequence_flagged, sequence_right, 100.0 * sequence_right / max(1, sequence_flagged),
                  sequence_found, sequence_wrong, 100.0 * sequence_found / max(1, sequence_wrong)))
    if asymmetric:
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
