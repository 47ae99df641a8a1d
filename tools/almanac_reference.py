#!/usr/bin/python3
"""Reference rises, sets and moon phases for the almanac tests, from PyEphem.

    /usr/bin/python3 tools/almanac_reference.py > tests/conditions/fixtures/almanac_reference.csv

Needs Debian's python3-ephem; the program and its tests do not. For each case
(place, local date, the computer's zone as whole hours behind UTC and its
daylight-saving flag) it lists every rise and set of that local day of the
computer's clock: the sun's centre at -0:50 and the moon's upper limb at
-0:34, refraction off (the program's thresholds hold refraction in them),
times rounded to the minute on the computer's clock; whether the body is above
its threshold at the day's start and end; and the moon's illuminated
percentage at the day's local noon.
"""

import csv
import datetime
import math
import sys

import ephem

PLACES = [
    # name, latitude, longitude, own zone: hours behind UTC in standard and daylight time (None: no daylight time)
    ("Raleigh", 35.7796, -78.6382, 5, 4),
    ("Denver", 39.7392, -104.9903, 7, 6),
    ("Miami", 25.7617, -80.1918, 5, 4),
    ("Seattle", 47.6062, -122.3321, 8, 7),
    ("Honolulu", 21.3069, -157.8583, 10, None),
    ("Fairbanks", 64.8378, -147.7164, 9, 8),
    ("Utqiagvik", 71.2906, -156.7886, 9, 8),
    ("Adak", 51.8800, -176.6581, 10, 9),
    ("Attu", 52.8400, 173.1800, 10, 9),
]

# Solstices, equinoxes, both daylight-saving changes of 2026, New Year.
DATES = ["2026-01-01", "2026-03-08", "2026-03-20", "2026-06-21", "2026-09-22", "2026-11-01", "2026-12-21"]
DAYLIGHT = (datetime.date(2026, 3, 8), datetime.date(2026, 11, 1))  # daylight time in force at noon between

# Other computers: a UTC computer and computers 1, 2 and 11 hours west, seen from some places.
OTHER_ZONES = [("Raleigh", 0, 0), ("Denver", 0, 0), ("Raleigh", 1, 0), ("Seattle", 2, 0), ("Miami", 11, 0),
               ("Fairbanks", 0, 0)]


def observer(lat, lon, horizon):
    o = ephem.Observer()
    o.lat = str(lat)
    o.lon = str(lon)
    o.elevation = 0
    o.pressure = 0  # no refraction
    o.horizon = horizon
    return o


def events(lat, lon, start, body, horizon, use_center):
    """Every rise and set in [start, start + 1 day), as ephem dates."""
    o = observer(lat, lon, horizon)
    end = ephem.Date(start + 1)
    found = []
    for kind, method in (("rise", o.next_rising), ("set", o.next_setting)):
        o.date = start
        t = start
        while True:
            try:
                e = method(body, start=t, use_center=use_center)
            except (ephem.AlwaysUpError, ephem.NeverUpError):
                break
            if e >= end:
                break
            found.append((kind, ephem.Date(e)))
            t = ephem.Date(e + ephem.minute)
    return found


def above(lat, lon, when, body, horizon, use_center):
    o = observer(lat, lon, horizon)
    o.date = when
    body.compute(o)
    alt = float(body.alt)
    if not use_center:
        alt += float(body.radius)
    return alt > float(ephem.degrees(horizon))


def clock_text(when, start):
    minutes = (ephem.Date(when) - start) * 24 * 60
    m = int(math.floor(minutes + 0.5))
    m = min(m, 24 * 60 - 1)
    return "%02d:%02d" % (m // 60, m % 60)


def case_rows(name, lat, lon, day, hours, dst):
    # The computer's local midnight in UTC.
    d = datetime.date.fromisoformat(day)
    start = ephem.Date(datetime.datetime(d.year, d.month, d.day) + datetime.timedelta(hours=hours))
    noon = ephem.Date(start + 0.5)
    moon = ephem.Moon()
    moon.compute(noon)
    phase = "%.1f" % moon.phase
    rows = []
    for label, body, horizon, centre in (("sun", ephem.Sun(), "-0:50", True), ("moon", ephem.Moon(), "-0:34", False)):
        found = events(lat, lon, start, body, horizon, centre)
        rises = ";".join(clock_text(t, start) for k, t in sorted(found, key=lambda x: x[1]) if k == "rise")
        sets = ";".join(clock_text(t, start) for k, t in sorted(found, key=lambda x: x[1]) if k == "set")
        up_end = above(lat, lon, ephem.Date(start + 1), body, horizon, centre)
        rows.append([name, "%.4f" % lat, "%.4f" % lon, day, hours, dst, label, rises, sets, int(up_end), phase])
    return rows


def main():
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["place", "lat", "lon", "date", "hours_behind", "dst", "body", "rises", "sets", "up_at_end",
                  "phase_percent"])
    places = {p[0]: p for p in PLACES}
    for name, lat, lon, std, dl in PLACES:
        for day in DATES:
            d = datetime.date.fromisoformat(day)
            in_dst = dl is not None and DAYLIGHT[0] <= d < DAYLIGHT[1]
            hours = dl if in_dst else std
            for row in case_rows(name, lat, lon, day, hours, int(in_dst)):
                out.writerow(row)
    for name, hours, dst in OTHER_ZONES:
        _, lat, lon, _, _ = places[name]
        for day in DATES:
            for row in case_rows(name, lat, lon, day, hours, dst):
                out.writerow(row)


if __name__ == "__main__":
    main()
