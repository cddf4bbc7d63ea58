#!/usr/bin/env python3
"""Compares kvaro-check's qsos.csv with the generator's truth.csv.

For every injected kind of status: how many lines the checker found (and,
for busted calls, with the right corrected call); how many true good QSOs it
kept good; and the symmetry of checking: when A's line is good and matched to
B's line, B's line is good, a busted call or exchange (B miscopied) or an
X-QSO line, and it names A's line back. Prints a table, and with --min-found and
--min-good exits 1 when a rate is below its floor.

  compare_truth.py TRUTH.csv QSOS.csv [--min-found P] [--min-good P]
"""
import argparse
import collections
import csv
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("truth")
    parser.add_argument("qsos")
    parser.add_argument("--min-found", type=float, default=0.0, help="percent of each injected kind found")
    parser.add_argument("--min-good", type=float, default=0.0, help="percent of the true good QSOs kept good")
    args = parser.parse_args()

    truth = {(r["callsign"], r["line"]): (r["status"], r["corrected_call"]) for r in csv.DictReader(open(args.truth))}
    rows = {(r["callsign"], r["line"]): r for r in csv.DictReader(open(args.qsos))}

    total, found = collections.Counter(), collections.Counter()
    for key, (status, corrected) in truth.items():
        total[status] += 1
        row = rows.get(key)
        if row and row["status"] == status and (status != "busted-call" or row["corrected_call"] == corrected):
            found[status] += 1

    asymmetric = 0
    for (call, line), row in rows.items():
        if row["status"] != "good" or not row["matched_callsign"]:
            continue
        other = rows.get((row["matched_callsign"], row["matched_line"]))
        if not other or other["status"] not in ("good", "busted-call", "busted-exchange", "x-qso") or \
                (other["status"] != "x-qso" and (other["matched_callsign"], other["matched_line"]) != (call, line)):
            asymmetric += 1

    failed = False
    print("%-16s %9s %9s %8s" % ("status", "injected", "found", "rate"))
    for status in sorted(total):
        rate = 100.0 * found[status] / total[status]
        floor = args.min_good if status == "good" else args.min_found
        low = rate < floor
        failed = failed or low
        print("%-16s %9d %9d %7.2f%%%s" % (status, total[status], found[status], rate, "  BELOW %.1f%%" % floor if low else ""))
    print("good lines whose partner does not confirm them back: %d" % asymmetric)
    if asymmetric:
        failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
