#!/usr/bin/env python3
"""Checks data/glossary.doc against the terms of the glossary window.

For every term the program's look-up is replayed: starting from an empty
line, lines are read until characters 6.. of the line (line[5:5+len(term)])
equal the term ignoring case; the next lines, trimmed, are joined without a
separator until a line that begins with "Case". The check fails unless every
term's first match is its own header ("Case " + term, nothing else) and its
definition is not empty.

It also checks the file's form: ASCII only, CR LF line ends, each entry a
header line followed by exactly one definition line, a closing "Case" line at
the end, no definition line beginning with "Case", and no definition line
that, from its sixth character, begins with a term.

Usage: tools/check_glossary.py [path/to/glossary.doc]
Exit status 0 when all checks pass, 1 otherwise.
"""

import os
import sys

TERMS = [
    "Altocumulus Castellanus", "Advection", "Air-mass Thunderstorm", "Anvil",
    "Anomalous Propagation", "Arcus Cloud", "Backing Winds", "Baroclinic Zone",
    "Blizzard Warning", "Blowing Snow Advisory", "Boundary Layer", "Bow Echo",
    "Bubble High", "Bulk Richardson Number (BRN)",
    "Bounded Weak Echo Region (BWER)", "Cap (or Capping Inversion)",
    "Convective Available Potential Energy (CAPE)", "Cell",
    "Convection Inhibition (CIN)", "Cold-air Funnel", "Cold Pool",
    "Condensation Funnel", "Convection", "Convective Outlook",
    "Covective Temperature", "Cumulonimbus Cloud", "Cumulus Cloud", "dBZ",
    "Debris Cloud", "Delta T", "Dense Fog Advisory", "Derecho", "Dew Point",
    "Directional Shear", "Diurnal", "Doppler Radar", "Downburst",
    "Dry Adiabat", "Dry Line", "Dry Line Bulge", "Dry Microburst",
    "Dry Punch", "Dry Slot", "Dust Devil", "Dust Plume", "Dust Whirl",
    "Elevated Convection", "Energy Helicity Index (EHI)",
    "Entrance Region (of a Jet Stream)", "Equilibrium Level (EL)",
    "Equivalent Potential Temperature", "Exit Region (of a Jet Stream)",
    "Flanking Line", "Flash Flood Watch", "Flood and River Statements",
    "Flood Warning", "Foward Flank Downdraft (FFD)",
    "Freezing Rain/Drizzle Advisory", "Frost/Freeze Warning", "Fujita Scale",
    "Funnel Cloud", "Ground Clutter", "Gust Front", "Gustnado",
    "Heavy Snow Warning", "Helicity", "High Risk (of Severe Thunderstorms)",
    "High Wind Warning", "Hodograph", "Hook Echo",
    "High Precipitation (HP) Supercell", "Humidity", "Hurricane Warning",
    "Hurricane Watch", "Ice Storm Warning", "Inflow Bands ", "Inflow Notch",
    "Insolation", "Instability", "Inversion", "Isentropic Lift",
    "Isentropic Surface", "Isobar", "Isodrosotherm", "Isohyet", "Isopleth",
    "Isotach", "Isotherm", "Jet Max (Speed Max, Jet Streak)", "Jet Stream",
    "Lapse Rate", "Left Front Quadrant (or Left Exit Region)", "Left Mover",
    "Line Echo Wave Pattern (LEWP)", "Lifted Index (LI)",
    "Low-level Jet (LLJ)", "Low Precipitation (LP) Supercell",
    "Local Storm Report (LSR)", "Mammatus Cloud",
    "Mesoscale Convective Complex (MCC)", "Mesoscale Convective System (MCS)",
    "Mesocyclone", "Mesohigh", "Mesolow", "Mesonet", "Mesoscale",
    "Microburst", "Moderate Risk (of Severe Thunderstorms)",
    "Multiple-vortex Tornado", "NWS", "Orographic Lift", "Outflow Boundary",
    "Overhang", "Overrunning", "Overshooting Top", "Potential Temperature",
    "Psuedo-Cold Front", "Pseudo-Warm Front", "Pulse Storm",
    "Radial Velocity", "Rain-free Base", "Rear Flank Downdraft (RFD)",
    "Reflectivity", "Relative Humidity",
    "Right Front Quadrant (or Right Entrance Region)", "Right Mover",
    "Roll Cloud", "Severe Thunderstorm", "Severe Thunderstorm Warning",
    "Severe Thunderstorm Watch", "Severe Weather Statement",
    "Severe Weather Threat Index (SWEAT)", "Shear", "Shelf Cloud",
    "Short-Fuse Warning", "Shortwave (trough)", "Skew-T/Log-P Diagram",
    "Slight Risk (of Severe Thunderstorms)", "Snow Advisory", "Sounding",
    "Storm Prediction Center (SPC)", "Special Weather Statement",
    "Speed Shear", "Splitting Storm", "Squall Line", "Straight-line Winds",
    "Stratiform", "Stratocumulus Cloud", "Stratus Cloud", "Subsidence",
    "Supercell", "Surface-based Convection", "Thermodynamic Chart",
    "Theta-E", "Theta-E Ridge", "Tornado", "Tornado Warning",
    "Tornado Watch", "Total-Totals Index", "Tornado Vortex Signature (TVS)",
    "Tropical Storm Warning", "Tropical Storm Watch", "Updraft",
    "Updraft Base", "Upslope Flow", "Urban and Small Stream Flood Advisory",
    "Velocity Azimuthal Display (VAD)", "Vertically Integrated Liquid (VIL)",
    "Video Integrator and Processor (VIP)", "Virga", "V Notch", "Vorticity",
    "VAD Wind Profile (VWP)", "Wall Cloud", "Watch", "Warning",
    "Water Spout", "Weak Echo Region (WER)", "Wet Microburst",
    "Wind Advisory", "Wind Chill Advisory", "Winter Storm Warning",
    "Winter Storm Watch", "Winter Weather Advisory",
]

EXPECTED_TERM_COUNT = 184
MIN_WORDS, MAX_WORDS = 15, 60


def default_path():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.join(here, os.pardir, "data", "glossary.doc")


def trim(text):
    # QString::trimmed() removes leading and trailing whitespace.
    return text.strip(" \t\n\r\v\f")


def lookup(lines, term):
    """Replays the program's look-up. Returns (header index, definition) or
    (None, None) when the program would report that nothing was found."""
    line = ""  # the first comparison is made on an empty line
    index = -1
    while line[5:5 + len(term)].lower() != term.lower():
        index += 1
        if index >= len(lines):
            return None, None
        line = lines[index]
    header = index
    definition = ""
    index += 1
    if index >= len(lines):
        return None, None
    line = trim(lines[index])
    while not line.startswith("Case"):
        definition += line
        index += 1
        if index >= len(lines):
            return None, None
        line = trim(lines[index])
    return header, definition


def check(path):
    errors = []

    if len(TERMS) != EXPECTED_TERM_COUNT:
        errors.append("term list has %d terms, expected %d" % (len(TERMS), EXPECTED_TERM_COUNT))
    if len(set(TERMS)) != len(TERMS):
        errors.append("term list has duplicates")

    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as exc:
        return ["cannot read %s: %s" % (path, exc)]

    bad = [i for i, b in enumerate(raw) if b > 0x7E or (b < 0x20 and b not in (0x0D, 0x0A))]
    if bad:
        errors.append("non-ASCII or control byte at offset %d (and %d more)" % (bad[0], len(bad) - 1))
    text = raw.decode("latin-1")

    if not text.endswith("\r\n"):
        errors.append("file does not end with CR LF")
    body = text[:-2] if text.endswith("\r\n") else text
    lines = body.split("\r\n")
    for number, line in enumerate(lines, 1):
        if "\r" in line or "\n" in line:
            errors.append("line %d: line end is not CR LF" % number)

    # Form: pairs of header and definition, then the closing "Case".
    if not lines or lines[-1] != "Case":
        errors.append('the last line is not the closing "Case"')
    entries = lines[:-1]
    if len(entries) % 2:
        errors.append("odd number of lines before the closing line: each entry must be a header and one definition line")
    headers = entries[0::2]
    definitions = entries[1::2]
    for i, header in enumerate(headers):
        if not header.startswith("Case ") or header[5:] not in TERMS:
            errors.append('line %d: not a header of a known term: %r' % (2 * i + 1, header))
    header_terms = [h[5:] for h in headers]
    if sorted(header_terms) != sorted(TERMS):
        missing = sorted(set(TERMS) - set(header_terms))
        extra = [t for t in header_terms if header_terms.count(t) > 1 or t not in TERMS]
        errors.append("headers do not match the terms one to one; missing %r, extra or repeated %r" % (missing, sorted(set(extra))))

    lowered_terms = [t.lower() for t in TERMS]
    for i, definition in enumerate(definitions):
        number = 2 * i + 2
        if not trim(definition):
            errors.append("line %d: empty definition" % number)
        if trim(definition).lower().startswith("case"):
            errors.append('line %d: definition begins with "Case"' % number)
        if definition != trim(definition):
            errors.append("line %d: leading or trailing blanks" % number)
        tail = definition[5:].lower()
        for term in lowered_terms:
            if tail.startswith(term):
                errors.append("line %d: from its sixth character the definition begins with the term %r" % (number, term))
        words = len(definition.split())
        if not MIN_WORDS <= words <= MAX_WORDS:
            errors.append("line %d: definition has %d words (expected %d to %d)" % (number, words, MIN_WORDS, MAX_WORDS))

    # The look-up itself, for every term.
    for term in TERMS:
        header, definition = lookup(lines, term)
        if header is None:
            errors.append("%r: Cannot find definition in glossary" % term)
            continue
        if lines[header] != "Case " + term:
            errors.append("%r: first match is line %d %r, not its own header" % (term, header + 1, lines[header]))
        if not definition:
            errors.append("%r: empty definition" % term)

    return errors


def main(argv):
    path = argv[1] if len(argv) > 1 else default_path()
    errors = check(path)
    if errors:
        for error in errors:
            print("check_glossary: " + error, file=sys.stderr)
        print("check_glossary: FAILED (%d problems) in %s" % (len(errors), path), file=sys.stderr)
        return 1
    print("check_glossary: OK, %d terms found under their own headers in %s" % (len(TERMS), os.path.normpath(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
