#!/usr/bin/env python3
"""Reads the operator's report as the browser left it (the DOM after the
page's script ran) and checks it against the plug-in's summary that
kvaro-score printed: the summary table, the claimed score, the bars of the
rate chart, the per-band breakdowns and the QSO table must all hold the
summary's numbers, and the page must have met no script error.

  check_page.py DOM.html SCORE_OUTPUT
"""
import re
import sys
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables = {}      # id: rows of cell texts
        self.bars = []        # (band, count)
        self.ids = {}         # id: text
        self.attrs = {}       # id: attributes
        self.html_attrs = {}
        self._table = None
        self._row = None
        self._cell = None
        self._id_stack = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.html_attrs = a
        if "id" in a:
            self.attrs[a["id"]] = a
        if tag == "table" and "id" in a:
            self._table = self.tables.setdefault(a["id"], [])
        elif tag == "tr" and self._table is not None:
            self._row = []
            self._table.append(self._row)
        elif tag in ("td", "th") and self._row is not None:
            self._cell = ""
        elif tag == "rect" and a.get("class") == "bar":
            self.bars.append((a["data-band"], int(a["data-count"])))
        if "id" in a and tag in ("b", "span", "p"):
            self._id_stack.append([a["id"], ""])

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self._cell is not None and self._row is not None:
            self._row.append(self._cell.strip())
            self._cell = None
        elif tag == "table":
            self._table = None
            self._row = None
        elif tag in ("b", "span", "p") and self._id_stack:
            name, text = self._id_stack.pop()
            self.ids[name] = text.strip()

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data
        for entry in self._id_stack:
            entry[1] += data


def main():
    dom, output = sys.argv[1], sys.argv[2]
    page = Page()
    page.feed(open(dom, encoding="utf-8").read())
    lines = open(output, encoding="latin-1").read().replace("\r", "").split("\n")
    rows = [l.split("\t") for l in lines[3:] if "\t" in l]
    bands = {r[0]: [int(x) for x in r[1:]] for r in rows if r[0] != "Total"}
    total = [int(x) for x in next(r for r in rows if r[0] == "Total")[1:]]
    score = int(re.search(r"^Score: .* = (-?\d+)$", "\n".join(lines), re.M).group(1))
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: the page shows %r, the summary says %r" % (what, got, want))

    expect("script errors", page.html_attrs.get("data-errors"), None)
    expect("the script ran", "data-ready-ms" in page.html_attrs, True)
    summary = page.tables["summary-table"]
    shown = {r[0]: [int(x) for x in r[1:]] for r in summary[1:] if r[0] != "Total"}
    expect("summary rows", shown, bands)
    expect("summary total", [int(x) for x in summary[-1][1:]], total)
    expect("claimed score", int(page.ids["claimed-score"]), score)

    per_band = {}
    for band, count in page.bars:
        per_band[band] = per_band.get(band, 0) + count
    expect("QSOs per band in the rate chart", per_band, {b: v[0] for b, v in bands.items() if v[0]})
    breakdown = page.tables["breakdown-table"]
    head = breakdown[0]
    for row in breakdown[1:]:
        cells = dict(zip(head, row))
        band = row[0]
        qsos, cw, ssb, rtty, dxcc, greece = (bands[band][i] for i in (0, 2, 3, 4, 5, 6))
        continents = sum(int(cells[c]) for c in ("EU", "AS", "AF", "NA", "SA", "OC", "no continent"))
        expect("continents of band " + band, continents, qsos)
        expect("CW, SSB, RTTY of band " + band, [int(cells["CW"]), int(cells["SSB"]), int(cells["RTTY"])], [cw, ssb, rtty])
        expect("prefixes of band " + band, int(cells["Prefixes"]), dxcc)
        expect("Greek QSOs of band " + band, int(cells["Greek QSOs"]), greece)
    expect("QSOs in the table", int(page.attrs["shown"]["data-count"]), total[0])
    expect("rows on the table's first page", len(page.tables["qso-table"]) - 1, min(200, total[0]))
    best10 = int(page.ids["best-10"].split()[0])
    best60 = int(page.ids["best-60"].split()[0])
    if not 1 <= best10 <= best60 <= total[0]:
        failures.append("best 10 and 60 minutes: %d and %d QSOs" % (best10, best60))

    for f in failures:
        print(f)
    if failures:
        sys.exit(1)
    print("the page holds the summary's numbers: %d QSOs on %d bands, score %d, no script error, ready after %s ms"
          % (total[0], len(bands), score, page.html_attrs["data-ready-ms"]))


if __name__ == "__main__":
    main()
