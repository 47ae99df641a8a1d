#!/usr/bin/env python3
"""Builds the shipped data files in data/ from the public NWS tables.

    tools/gen_data.py [--source DIR] [--out DIR]

DIR defaults: --source ../shared/data beside the repository, --out data/ of the
repository. Writes counties.ini, zones.ini, galecrest.ini, Abbreviations.txt
and Audio/warning.wav (the tone needs sox; without it the existing file is
kept). Same input, same bytes: everything is sorted and nothing depends on
the clock. Text files are ASCII with CR LF line ends, as the program's other
INI-style files.
"""

import argparse
import csv
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The state list of the location window, in its order; each name heads a
# section of counties.ini.
STATE_NAMES = [
    "Alabama", "Arizona", "Arkansas", "California", "Colorado", "Connecticut",
    "Delaware", "District of Columbia", "Florida", "Georgia", "Hawaii", "Idaho",
    "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky", "Louisiana", "Maine",
    "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi",
    "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey",
    "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio",
    "Oklahoma", "Oregon", "Pennsylvania", "Puerto Rico", "Rhode Island",
    "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah", "Vermont",
    "Virgin Islands", "Virginia", "Washington", "West Virginia", "Wisconsin",
    "Wyoming",
]

# The marine areas of the location window, in its order: coastal states from
# the Northeast round to the Northwest, then the five Great Lakes.
COASTAL_AREAS = [
    ("Maine", "ME"), ("New Hampshire", "NH"), ("Massachusetts", "MA"),
    ("Rhode Island", "RI"), ("Connecticut", "CT"), ("New York", "NY"),
    ("New Jersey", "NJ"), ("Delaware", "DE"), ("Maryland", "MD"),
    ("Virginia", "VA"), ("North Carolina", "NC"), ("South Carolina", "SC"),
    ("Georgia", "GA"), ("Florida", "FL"), ("Alabama", "AL"),
    ("Mississippi", "MS"), ("Louisiana", "LA"), ("Texas", "TX"),
    ("California", "CA"), ("Oregon", "OR"), ("Washington", "WA"),
]
# Great Lakes zone prefixes by lake. Lake St. Clair and its rivers (LC) join
# Lake Erie, whose basin they drain to; the St. Lawrence (SL) joins Lake Ontario,
# whose nearshore forecast covers it.
LAKE_AREAS = [
    ("Lake Erie", ("LE", "LC")), ("Lake Huron", ("LH",)),
    ("Lake Michigan", ("LM",)), ("Lake Ontario", ("LO", "SL")),
    ("Lake Superior", ("LS",)),
]
COASTAL_PREFIXES = ("AN", "AM", "GM", "PZ")
GREAT_LAKES_STATES = {"MN", "WI", "MI", "IL", "IN", "OH", "PA", "NY"}

# Coastal zones whose area the nearest shore would not give: the only waters
# off New Hampshire, and the Long Island Sound zones that make up the whole
# Connecticut shore.
MARINE_AREA_OVERRIDES = {
    "ANZ154": "NH", "ANZ174": "NH",
    "ANZ332": "CT", "ANZ335": "CT",
}

# County names where the AWIPS county table names a part of the county.
COUNTY_NAME_OVERRIDES = {
    "FLC087": "Monroe",  # "Mainland Monroe"; the line also carries the Keys zones
}

# Product kinds of an office section, one line each, in the order of the
# local alarm rows; the tornado and severe thunderstorm watch rows share the
# county watch notification (WCN).
OFFICE_PRODUCTS = [
    "TOR",  # Tornado Warnings
    "SVR",  # Severe T-Storm Warnings
    "SVS",  # Severe Weather Statements
    "WCN",  # Tornado Watches, Severe T-storm Watches
    "FFW",  # Flash Flood Warnings
    "FFS",  # Flash Flood Statements
    "FFA",  # Flood Watches
    "FLW",  # Flood Warnings
    "FLS",  # Flood Statements
    "NPW",  # Non-precipitation Warnings
    "SPS",  # Special Weather Statements
    "HWO",  # Hazardous Weather Outlooks
    "CEM",  # Civil Emergency Messages
    "SMW",  # Special Marine Warnings
    "MWS",  # Marine Weather Statements
    "CFW",  # Coastal Flood/Heavy Surf
    "WSW",  # Winter Weather Warnings
    "HLS",  # Local Hurricane Statements
    "LSR",  # Local Storm/Damage Reports
    "NOW",  # Short Term Forecasts (NOW)
]

# National rows in alarm-row order: the 8-character identifiers that the
# program's naming table knows for the row's kind, preferred first. The first
# one that today's EMWIN catalogue carries is taken, else the first.
NATIONAL_ROWS = [
    ["SELWNSUS"],                          # Public Watch Box
    ["SAWWNSUS"],                          # Preliminary Watch Box
    ["WOUWNSUS"],                          # Watch Box Status Report
    ["SWOWKCUS", "SWOWNSUS"],              # Mesoscale Discussion
    ["DY1ONEUS"],                          # SPC Day 1 Outlook
    ["DY2TWOUS"],                          # SPC Day 2 Outlook
    ["SWODY3US", "DY3THRUS"],              # SPC Day 3 Outlook
    ["PWOWNSUS", "PWOMKCUS"],              # Public Severe Weather Outlook
    ["STAHRYUS"],                          # Latest US Storm Damage Report
]

# Tropical rows in alarm-row order: the 8-character identifiers that the
# naming table knows for the row's kind; those in today's EMWIN catalogue are
# listed. (The strike probabilities are no longer issued: their line is empty.)
def _series(stem, numbers):
    return ["%s%dUS" % (stem, n) for n in numbers]

TROPICAL_ROWS = [
    _series("HAPT", range(31, 36)) + ["HAPT61US", "HADDS1US", "TCET51US"],
    _series("HAFT", range(21, 26)),
    _series("HADT", range(41, 46)),
    _series("HAAT", range(71, 76)),
    ["HAWTWOUS", "HAWT20US"],
    ["HATTWDUS", "HATT20US"],
    _series("HEPZ", range(31, 36)) + ["HEPZ61US"],
    _series("HEFZ", range(21, 26)),
    _series("HEDZ", range(41, 46)),
    ["HEWZ20US"],
    ["HETNHCUS"],
]

# Pager contractions, the usual NWS and FAA forms. Written longest first so
# that a phrase goes before the words inside it.
ABBREVIATIONS = {
    "NATIONAL WEATHER SERVICE": "NWS",
    "STORM PREDICTION CENTER": "SPC",
    "NATIONAL HURRICANE CENTER": "NHC",
    "SMALL CRAFT ADVISORY": "SCA",
    "MILES PER HOUR": "MPH",
    "NAUTICAL MILES": "NM",
    "THUNDERSTORMS": "TSTMS",
    "THUNDERSTORM": "TSTM",
    "SEVERE": "SVR",
    "WARNING": "WRNG",
    "ADVISORIES": "ADVYS",
    "ADVISORY": "ADVY",
    "STATEMENT": "STMT",
    "OUTLOOK": "OTLK",
    "FORECAST": "FCST",
    "HURRICANE": "HURCN",
    "TROPICAL": "TROP",
    "LIGHTNING": "LTG",
    "FLOODING": "FLDG",
    "FLOOD": "FLD",
    "SHOWERS": "SHWRS",
    "RAINFALL": "RNFL",
    "SNOWFALL": "SNFL",
    "HEAVY": "HVY",
    "FREEZING": "FRZG",
    "MODERATE": "MDT",
    "FREQUENT": "FRQ",
    "SCATTERED": "SCT",
    "ISOLATED": "ISOLD",
    "NUMEROUS": "NMRS",
    "OCCASIONALLY": "OCNLY",
    "OCCASIONAL": "OCNL",
    "POSSIBLE": "PSBL",
    "EXPECTED": "EXPD",
    "CONTINUING": "CONTG",
    "CONTINUED": "CONTD",
    "CONTINUE": "CONT",
    "DAMAGING": "DMGG",
    "DAMAGE": "DMG",
    "VISIBILITY": "VSBY",
    "PRECIPITATION": "PCPN",
    "TEMPERATURES": "TEMPS",
    "TEMPERATURE": "TEMP",
    "ACCUMULATIONS": "ACCUMS",
    "ACCUMULATION": "ACCUM",
    "ELEVATIONS": "ELEVS",
    "ELEVATION": "ELEV",
    "APPROXIMATELY": "APRX",
    "IMMEDIATELY": "IMDTLY",
    "VICINITY": "VCNTY",
    "NORTHEASTERN": "NERN",
    "NORTHWESTERN": "NWRN",
    "SOUTHEASTERN": "SERN",
    "SOUTHWESTERN": "SWRN",
    "NORTHEAST": "NE",
    "NORTHWEST": "NW",
    "SOUTHEAST": "SE",
    "SOUTHWEST": "SW",
    "NORTHERN": "NRN",
    "SOUTHERN": "SRN",
    "EASTERN": "ERN",
    "WESTERN": "WRN",
    "CENTRAL": "CNTRL",
    "COUNTIES": "CNTYS",
    "COUNTY": "CNTY",
    "MOUNTAINS": "MTNS",
    "MOUNTAIN": "MTN",
    "VALLEYS": "VLYS",
    "VALLEY": "VLY",
    "HIGHWAY": "HWY",
    "THROUGHOUT": "THRUT",
    "THROUGH": "THRU",
    "BETWEEN": "BTN",
    "AROUND": "ARND",
    "ABOUT": "ABT",
    "UNTIL": "TIL",
    "INCLUDING": "INCL",
    "LOCATED": "LCTD",
    "MOVING": "MOVG",
    "REPORTED": "RPRTD",
    "REPORTS": "RPTS",
    "OBSERVED": "OBSD",
    "EMERGENCY": "EMERG",
    "DEPARTMENT": "DEPT",
    "TONIGHT": "TNGT",
    "TOMORROW": "TMRW",
    "MORNING": "MRNG",
    "AFTERNOON": "AFTN",
    "EVENING": "EVE",
    "MINUTES": "MIN",
    "HOURS": "HRS",
    "MILES": "MI",
    "INCHES": "IN",
    "DEGREES": "DEG",
    "KNOTS": "KT",
}

WAV_SAMPLE_RATE = 22050
# Hi-lo alert tone: (frequency in Hz, seconds) steps, repeated.
WAV_PATTERN = [(960, 0.3), (720, 0.3)]
WAV_REPEATS = 5


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def clean_name(name):
    """A name as the files hold it: no commas, single blanks, ASCII."""
    text = re.sub(r"\s+", " ", name.replace(",", " ")).strip()
    if not text.isascii() or text.startswith("["):
        raise SystemExit("unusable name: %r" % name)
    return text


def county_name(row):
    if row["ugc"] in COUNTY_NAME_OVERRIDES:
        return COUNTY_NAME_OVERRIDES[row["ugc"]]
    # Hawaii's table names the main island "in" its county (Oahu in Honolulu).
    m = re.fullmatch(r".+ in (.+)", row["name"])
    return clean_name(m.group(1) if m else row["name"])


def write_lines(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = "".join(line + "\r\n" for line in lines).encode("ascii")
    with open(path, "wb") as f:
        f.write(data)


class Sources:
    def __init__(self, root):
        geo = os.path.join(root, "geo")
        self.counties = read_csv(os.path.join(geo, "counties.csv"))
        self.zones = {r["ugc"]: r for r in read_csv(os.path.join(geo, "zones.csv"))}
        self.retired = {r["ugc"]: r for r in read_csv(os.path.join(geo, "zones_retired.csv"))}
        self.marine = read_csv(os.path.join(geo, "marine_zones.csv"))
        states = read_csv(os.path.join(geo, "states.csv"))
        self.states = {r["state"]: r["name"] for r in states}
        self.state_of_fips = {r["state_fips"]: r["state"] for r in states}
        self.emwin_state = {r["wfo"]: r["suffix"] for r in read_csv(os.path.join(geo, "emwin_wfo_state.csv"))}
        with open(os.path.join(geo, "zone_county.txt"), encoding="ascii") as f:
            self.correlation = [line.strip().split("|") for line in f if line.strip()]
        with open(os.path.join(geo, "counties_simplified.geojson"), encoding="utf-8") as f:
            self.outlines = json.load(f)["features"]
        catalogue = read_csv(os.path.join(root, "emwin", "nws_emwin_catalog_awds.csv"))
        self.emwin_names = {r["emwin_filename"].split(".")[0] for r in catalogue}


class Shores:
    """County outlines by office, to find the state whose shore is nearest a
    marine zone's centre."""

    def __init__(self, features):
        self.edges = defaultdict(list)  # office -> [(state, (x1, y1), (x2, y2))]
        for f in features:
            state = f["properties"]["ugc"][:2]
            office = f["properties"]["cwa"]
            geom = f["geometry"]
            polygons = geom["coordinates"] if geom["type"] == "MultiPolygon" else [geom["coordinates"]]
            for polygon in polygons:
                for ring in polygon:
                    for a, b in zip(ring, ring[1:]):
                        self.edges[office].append((state, a, b))

    def nearest_state(self, lat, lon, office, allowed):
        k = math.cos(math.radians(lat))
        best = None
        for state, a, b in self.edges[office]:
            if state not in allowed:
                continue
            ax, ay = (a[0] - lon) * k, a[1] - lat
            bx, by = (b[0] - lon) * k, b[1] - lat
            dx, dy = bx - ax, by - ay
            length = dx * dx + dy * dy
            t = 0.0 if length == 0 else max(0.0, min(1.0, -(ax * dx + ay * dy) / length))
            x, y = ax + t * dx, ay + t * dy
            d = x * x + y * y
            if best is None or d < best[0] or (d == best[0] and state < best[1]):
                best = (d, state)
        if best is None:
            raise SystemExit("no shore for office %s" % office)
        return best[1]


def county_office(row, zone_codes, zone_office):
    """The office of a county line: the one that forecasts most of the
    county's zones among the offices the county table lists; ties go to the
    table's first office."""
    offices = row["cwa_all"].split()
    counts = {o: 0 for o in offices}
    for z in zone_codes:
        o = zone_office.get(z)
        if o in counts:
            counts[o] += 1
    best = row["cwa"]
    for o in offices:
        if counts[o] > counts[best]:
            best = o
    return best


def build_counties(src):
    abbrev = {name: st for st, name in src.states.items()}
    for name in STATE_NAMES:
        if name not in abbrev:
            raise SystemExit("state %s missing from states.csv" % name)
    wanted = {abbrev[n] for n in STATE_NAMES}

    def county_code(fips):
        return src.state_of_fips[fips[:2]] + "C" + fips[2:]

    zones_of = defaultdict(set)
    for state, zone, fips in src.correlation:
        zones_of[county_code(fips)].add(state + "Z" + zone)
    zone_office = {u: r["cwa"] for u, r in src.zones.items()}

    sections = []
    zone_names = {}
    offices = set()
    listed = set()
    for name in STATE_NAMES:
        st = abbrev[name]
        lines = []
        for row in sorted((r for r in src.counties if r["state"] == st), key=lambda r: r["ugc"]):
            codes = sorted(zones_of[row["ugc"]])
            office = county_office(row, codes, zone_office)
            offices.add(office)
            listed.add(row["ugc"])
            lines.append(",".join([county_name(row), st, office, row["ugc"]] + codes))
            for z in codes:
                zone_names[z] = clean_name(src.zones[z]["name"] if z in src.zones else src.retired[z]["name_2022"])
        sections.append((name, lines))
    missing = {c for c in zones_of if c[:2] in wanted} - listed
    if missing:
        raise SystemExit("correlated counties without a county line: %s" % sorted(missing))

    marine_sections, marine_names = build_marine(src)
    for lines in marine_sections.values():
        for line in lines:
            offices.add(line.split(",")[-2])

    out = []
    for name, lines in sections:
        out.append("[%s]" % name)
        out.extend(lines)
    out.append("[Marine]")
    for area, lines in marine_sections.items():
        out.append("[%s]" % area)
        out.extend(lines)
    zone_names.update(marine_names)
    # Every marine zone has its name, also those of no marine area of the
    # location window (Hawaii, Alaska, Puerto Rico, the Pacific islands):
    # their offices' warnings name them.
    for r in src.marine:
        zone_names.setdefault(r["ugc"], clean_name(r["name"]))
    return out, zone_names, offices


def build_marine(src):
    shores = Shores(src.outlines)
    coastal_states = {st for _, st in COASTAL_AREAS}
    lake_of = {p: lake for lake, prefixes in LAKE_AREAS for p in prefixes}
    zones = []  # (area, code, name, state, office)
    for r in src.marine:
        code, office = r["ugc"], r["wfo"]
        if r["prefix"] in COASTAL_PREFIXES:
            if office == "SJU":
                continue  # Puerto Rico's waters have no area of their own
            state = MARINE_AREA_OVERRIDES.get(code) or shores.nearest_state(
                float(r["lat"]), float(r["lon"]), office, coastal_states)
            area = dict((st, a) for a, st in COASTAL_AREAS)[state]
        elif r["prefix"] in lake_of:
            area = lake_of[r["prefix"]]
            state = shores.nearest_state(float(r["lat"]), float(r["lon"]), office, GREAT_LAKES_STATES)
        else:
            continue  # Alaska, Hawaii and the Pacific islands
        zones.append((area, code, clean_name(r["name"]), state, office))

    # The location window finds a zone by its name (equal, or contained in
    # the line): a name shared with another zone, or found inside another
    # zone's line, gets the zone's code added.
    names = {z[1]: z[2] for z in zones}

    def zone_lines():
        return {code: "%s,%s,%s,%s" % (names[code], state, office, code) for _, code, _, state, office in zones}

    while True:
        lines = zone_lines()
        clash = set()
        for code, name in names.items():
            if name.endswith("(%s)" % code):
                continue
            low = name.lower()
            if any(other != code and low in line.lower() for other, line in lines.items()):
                clash.add(code)
        if not clash:
            break
        for code in clash:
            names[code] = "%s (%s)" % (names[code], code)

    sections = {}
    for area in [a for a, _ in COASTAL_AREAS] + [a for a, _ in LAKE_AREAS]:
        codes = sorted(z[1] for z in zones if z[0] == area)
        if not codes:
            raise SystemExit("marine area %s is empty" % area)
        sections[area] = [lines[c] for c in codes]
    zone_names = {z[1]: z[2] for z in zones}
    return sections, zone_names


def build_zones(zone_names):
    return ["%s,%s" % (zone_names[code], code) for code in sorted(zone_names)]


def build_catalogue(src, offices):
    out = []
    for office in sorted(offices, key=lambda o: office_id(o)):
        oid = office_id(office)
        state = src.emwin_state[office]
        out.append("[%s]" % oid)
        for nnn in OFFICE_PRODUCTS:
            awips = nnn + office
            out.append("%s,%s,%s%s" % (awips, oid, awips, state))
    out.append("[EMWIN National Text]")
    for candidates in NATIONAL_ROWS:
        current = [c for c in candidates if c in src.emwin_names]
        out.append((current or candidates)[0])
    out.append("[EMWIN Tropical Products]")
    for candidates in TROPICAL_ROWS:
        out.append("".join(c + "," for c in candidates if c in src.emwin_names))
    return out


def office_id(office):
    return "P" + office if office == "HFO" else "K" + office


def build_abbreviations():
    out = [
        "# Pager abbreviations: text to find,replacement",
        "# Applied in this order, ignoring case; longer phrases come first.",
    ]
    for key in sorted(ABBREVIATIONS, key=lambda k: (-len(k), k)):
        out.append("%s,%s" % (key, ABBREVIATIONS[key]))
    return out


def build_tone(path):
    sox = shutil.which("sox")
    if not sox:
        print("sox not found: %s left as it is" % path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fmt = ["-r", str(WAV_SAMPLE_RATE), "-c", "1", "-b", "16", "-e", "signed-integer"]
    with tempfile.TemporaryDirectory() as tmp:
        steps = []
        for i, (freq, secs) in enumerate(WAV_PATTERN):
            step = os.path.join(tmp, "step%d.wav" % i)
            subprocess.run([sox, "-D", "-n"] + fmt + [step, "synth", str(secs), "sine", str(freq),
                            "fade", "q", "0.01", str(secs), "0.01", "vol", "0.6"], check=True)
            steps.append(step)
        subprocess.run([sox, "-D"] + steps * WAV_REPEATS + fmt + [path], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(os.path.dirname(REPO), "shared", "data"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()

    src = Sources(args.source)
    counties, zone_names, offices = build_counties(src)
    write_lines(os.path.join(args.out, "counties.ini"), counties)
    write_lines(os.path.join(args.out, "zones.ini"), build_zones(zone_names))
    write_lines(os.path.join(args.out, "galecrest.ini"), build_catalogue(src, offices))
    write_lines(os.path.join(args.out, "Abbreviations.txt"), build_abbreviations())
    build_tone(os.path.join(args.out, "Audio", "warning.wav"))


if __name__ == "__main__":
    sys.exit(main())
