#!/usr/bin/env python3
"""Builds map data files (ActiveWWA.txt) for tests from real NWS products.

    tools/make_wwa_fixture.py [--source DIR] [--out DIR] [--state ST]

DIR defaults: --source public-data/ of the repository, --out
tests/map/fixtures/ of the repository. Reads the products listed in
products/INDEX.tsv (the captured streams too), follows each event of their
VTEC lines through the products in order of issuance, and writes the events
still in effect after the last product (not cancelled, expired or upgraded)
to ActiveWWA.txt, and those of one state (--state, default OK) to
ActiveWWA_<ST>.txt. Same input, same bytes: the lines are sorted, ASCII with
CR LF line ends.

One line per record, fields separated by commas:

    code,kind,ugc,end,where

- code: the map legend's code of the VTEC phenomenon and significance
  (TO.W -> TOR, SV.A -> SVA, ...); others keep a code of their own, the
  phenomenon's two letters and the significance letter (HT.Y -> HTY);
- kind: Z for a zone, C for a county, L for a polygon;
- ugc: the zone or county, for L the first UGC of the product segment;
- end: the event's VTEC end time as written (yymmddThhnnZ; 000000T0000Z
  when open-ended);
- where: Z and C: the zone's or county's centre as lon;lat (geo/zones.csv,
  geo/counties.csv; UGCs without a centre there, such as marine zones, are
  left out); L: the corners of the segment's LAT...LON polygon as
  lat;lon;lat;lon;... in degrees, west negative (Guam's office writes east
  longitudes, which stay positive). A polygon whose corners spread over more
  than three degrees (one real product has garbled corners) is left out.

Every line is at least 35 characters long and ends in a digit, as the map
reads only such lines.
"""

import argparse
import csv
import os
import re
import sys
from collections import defaultdict

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# VTEC phenomenon.significance -> the map legend's code.
LEGEND_CODES = {
    "TO.W": "TOR", "SV.W": "SVR", "FF.W": "FFW", "FL.W": "FLW", "FA.W": "FLW",
    "HW.W": "HWW", "BZ.W": "BZW", "WS.W": "WSW", "IS.W": "ICW", "EC.W": "XCW",
    "CW.W": "XCW", "EH.W": "XHW", "XH.W": "XHW", "HU.W": "HRW", "TR.W": "TSW",
    "MA.W": "SMW", "SR.W": "STW", "GL.W": "GLW", "WC.W": "WCW", "TO.A": "TOA",
    "SV.A": "SVA", "FF.A": "FFA", "FA.A": "FFA", "FL.A": "FFA", "HW.A": "HWA",
    "WS.A": "WSA", "CF.A": "CFA", "TR.A": "TSA", "HU.A": "HRA", "WW.Y": "WWV",
    "WI.Y": "HWV", "FG.Y": "FGV", "FZ.W": "FZW", "FR.Y": "FSV", "FA.Y": "FLS",
    "FL.Y": "FLS", "SC.Y": "SCA", "CF.W": "CFW",
}
ENDED = {"CAN", "EXP", "UPG"}
EAST_OFFICES = {"PGUM"}  # offices whose LAT...LON longitudes are east
MIN_LENGTH = 35
MAX_SPREAD = 3.0  # degrees: a polygon's corners spread wider come from a damaged product

MONTHS = {m: i + 1 for i, m in enumerate(
    ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"])}

WMO_RE = re.compile(r"^[A-Z]{4}\d{2} [A-Z]{4} (\d{2})(\d{2})(\d{2})")
ISSUED_RE = re.compile(r"^\d{3,4} (?:AM|PM) [A-Z]{2,5} [A-Z]{3} ([A-Z]{3}) (\d{1,2}) (\d{4})\s*$", re.I)
UGC_START_RE = re.compile(r"^[A-Z]{2}[CZ](\d{3}|ALL)[->]")
UGC_END_RE = re.compile(r"-\d{6}-\s*$")
VTEC_RE = re.compile(r"/([OTEX])\.([A-Z]{3})\.([A-Z]{4})\.([A-Z]{2})\.([A-Z])\.(\d{4})\."
                     r"(\d{6}T\d{4}Z)-(\d{6}T\d{4}Z)/")
LATLON_RE = re.compile(r"^LAT\.\.\.LON((?:\s+\d{4,5})+)\s*$")
MORE_RE = re.compile(r"^\s+(\d{4,5}(?:\s+\d{4,5})*)\s*$")


def legend_code(phen, sig):
    return LEGEND_CODES.get("%s.%s" % (phen, sig), phen + sig)


def expand_ugc(text):
    """The UGCs of a UGC block (its lines joined), in order."""
    out = []
    prefix = None
    for token in text.replace(" ", "").split("-"):
        if not token or re.fullmatch(r"\d{6}", token):
            continue
        m = re.fullmatch(r"([A-Z]{2}[CZ])?(\d{3}|ALL)((?:>\d{3})*)", token)
        if not m:
            continue
        if m.group(1):
            prefix = m.group(1)
        if prefix is None or m.group(2) == "ALL":
            continue
        numbers = [int(m.group(2))] + [int(n) for n in m.group(3).split(">")[1:]]
        for n in range(min(numbers), max(numbers) + 1) if len(numbers) > 1 else numbers:
            ugc = "%s%03d" % (prefix, n)
            if ugc not in out:
                out.append(ugc)
    return out


def issue_time(heading, issued):
    """(year, month, day, hour, minute) UTC from the WMO heading's day and
    time and the issuance line's local date; None without the latter."""
    if heading is None or issued is None:
        return None
    day, hour, minute = heading
    year, month, local_day = issued
    best = None
    for dm in (-1, 0, 1):
        y, m = year, month + dm
        if m == 0:
            y, m = y - 1, 12
        elif m == 13:
            y, m = y + 1, 1
        gap = abs((y * 12 + m) * 31 + day - ((year * 12 + month) * 31 + local_day))
        if best is None or gap < best[0]:
            best = (gap, (y, m, day, hour, minute))
    return best[1]


class Segment:
    def __init__(self, order, heading):
        self.order = order  # (file, line) for products of the same time
        self.heading = heading  # the WMO heading's day, hour and minute
        self.time = None
        self.ugcs = []
        self.vtecs = []
        self.polygons = []


def read_segments(path, file_number):
    """The product segments of a file (one product, or a captured stream)."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    text = text.replace("\x01", "\n").replace("\x03", "\n").replace("\r", "\n")
    lines = text.split("\n")
    segments = []
    heading = None
    current = None
    ugc_text = None
    polygon = None

    def close():
        nonlocal current
        if current is not None and current.ugcs:
            segments.append(current)
        current = None

    for n, raw in enumerate(lines):
        line = raw.rstrip()
        if polygon is not None:
            m = MORE_RE.match(line)
            if m:
                polygon.extend(m.group(1).split())
                continue
            current.polygons.append(polygon)
            polygon = None
        if ugc_text is not None:
            ugc_text += line.strip()
            if UGC_END_RE.search(line):
                current.ugcs = expand_ugc(ugc_text)
                ugc_text = None
            continue
        m = WMO_RE.match(line)
        if m:
            close()
            heading = tuple(int(g) for g in m.groups())
            continue
        if UGC_START_RE.match(line):
            close()
            current = Segment((file_number, n), heading)
            ugc_text = line.strip()
            if UGC_END_RE.search(line):
                current.ugcs = expand_ugc(ugc_text)
                ugc_text = None
            continue
        if current is None:
            continue
        for m in VTEC_RE.finditer(line):
            current.vtecs.append(m.groups())
        m = LATLON_RE.match(line)
        if m:
            polygon = m.group(1).split()
            continue
        if line.strip() == "$$":
            close()
    close()
    # The issuance line may come before or after the UGC block.
    for segment in segments:
        segment.time = issue_time(segment.heading, issued_for(lines, segment.order[1]))
    return segments


def issued_for(lines, start):
    """The issuance date nearest after (else before) line start, within the product."""
    for k in range(start, min(len(lines), start + 40)):
        if WMO_RE.match(lines[k].rstrip()):
            break
        m = ISSUED_RE.match(lines[k].strip())
        if m and m.group(1).upper() in MONTHS:
            return int(m.group(3)), MONTHS[m.group(1).upper()], int(m.group(2))
    for k in range(start, -1, -1):
        m = ISSUED_RE.match(lines[k].strip())
        if m and m.group(1).upper() in MONTHS:
            return int(m.group(3)), MONTHS[m.group(1).upper()], int(m.group(2))
        if WMO_RE.match(lines[k].rstrip()):
            break
    return None


def corners(values, office):
    out = []
    for k in range(0, len(values) - 1, 2):
        lat = int(values[k]) / 100.0
        lon = int(values[k + 1]) / 100.0
        out.append((lat, lon if office in EAST_OFFICES else -lon))
    return out


def read_centres(geo):
    centres = {}
    for name in ("counties.csv", "zones.csv"):
        with open(os.path.join(geo, name), newline="", encoding="utf-8") as f:
            for row in csv.DictReader(f):
                centres[row["ugc"]] = (row["lon"], row["lat"])
    return centres


def build(source):
    products = os.path.join(source, "products")
    with open(os.path.join(products, "INDEX.tsv"), newline="", encoding="utf-8") as f:
        paths = sorted(row["path"] for row in csv.DictReader(f, delimiter="\t"))
    segments = []
    for number, path in enumerate(paths):
        for segment in read_segments(os.path.join(products, path), number):
            if any(v[0] == "O" for v in segment.vtecs):
                segments.append((path, segment))
    undated = [path for path, s in segments if s.time is None]
    if undated:
        raise SystemExit("no issuance time in %s" % sorted(set(undated)))
    segments.sort(key=lambda ps: (ps[1].time, ps[1].order))

    state = {}  # (event, ugc) -> (action, end)
    shapes = {}  # event -> (first ugc, end, corners) of its latest segment with a polygon
    for _, segment in segments:
        for cls, action, office, phen, sig, etn, _, end in segment.vtecs:
            if cls != "O":
                continue
            event = (office, phen, sig, etn)
            for ugc in segment.ugcs:
                state[(event, ugc)] = (action, end)
            if segment.polygons and action not in ENDED:
                shapes[event] = (segment.ugcs[0], end, [corners(p, office) for p in segment.polygons])
    return state, shapes


def records(state, shapes, centres):
    lines = set()
    skipped = set()
    active_events = set()
    for (event, ugc), (action, end) in sorted(state.items()):
        if action in ENDED:
            continue
        active_events.add(event)
        if ugc not in centres:
            skipped.add(ugc)
            continue
        lon, lat = centres[ugc]
        kind = ugc[2]
        lines.add((ugc, "%s,%s,%s,%s,%s;%s" % (legend_code(event[1], event[2]), kind, ugc, end, lon, lat)))
    damaged = 0
    for event, (ugc, end, polygons) in sorted(shapes.items()):
        if event not in active_events:
            continue
        for polygon in polygons:
            lats, lons = [c[0] for c in polygon], [c[1] for c in polygon]
            if len(polygon) < 3 or max(lats) - min(lats) > MAX_SPREAD or max(lons) - min(lons) > MAX_SPREAD:
                damaged += 1
                continue
            where = ";".join("%.2f;%.2f" % c for c in polygon)
            lines.add((ugc, "%s,L,%s,%s,%s" % (legend_code(event[1], event[2]), ugc, end, where)))
    for _, line in lines:
        if (len(line) < MIN_LENGTH or not line[-1].isdigit() or not line.isascii()
                or len(line.split(",")) != 5):
            raise SystemExit("unusable line %r" % line)
    return sorted(lines, key=lambda x: x[1]), sorted(skipped), damaged


def write_lines(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(REPO, "public-data"))
    parser.add_argument("--out", default=os.path.join(REPO, "tests", "map", "fixtures"))
    parser.add_argument("--state", default="OK")
    args = parser.parse_args()

    state, shapes = build(args.source)
    lines, skipped, damaged = records(state, shapes, read_centres(os.path.join(args.source, "geo")))
    own = [line for ugc, line in lines if ugc.startswith(args.state)]
    write_lines(os.path.join(args.out, "ActiveWWA.txt"), [line for _, line in lines])
    if own:
        write_lines(os.path.join(args.out, "ActiveWWA_%s.txt" % args.state), own)
    kinds = defaultdict(int)
    for _, line in lines:
        kinds[line.split(",")[1]] += 1
    print("ActiveWWA.txt: %d lines (%s); ActiveWWA_%s.txt: %d lines; %d damaged polygons and "
          "%d UGCs without a centre left out: %s" % (
              len(lines), ", ".join("%s %d" % kv for kv in sorted(kinds.items())), args.state, len(own),
              damaged, len(skipped), " ".join(skipped)))


if __name__ == "__main__":
    sys.exit(main())
