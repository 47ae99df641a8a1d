#!/usr/bin/env python3
"""Draws the radar and satellite pictures of the Graphical Data tab and the state maps.

    tools/gen_maps.py [--source DIR] [--out DIR] [--fixtures DIR] [--picture ST]

DIR defaults: --source public-data/ of the repository, --out data/ of the
repository, --fixtures tests/data/fixtures/map/ of the repository. Writes
radarmap.png (341 x 225) with nationalsites.txt and satmap.png (266 x 152)
with satsites.txt, from the county outlines and the radar site table of the
public data; then, by tools/map_layers.py, the state maps of the warnings map
(maps.zip, mapborders.ini, counties.txt, cities.txt) and their test tables.
--picture ST also draws the four map pictures of state ST side by side into
docs/screenshots/map-layers-ST.png. Same input, same bytes: everything is
sorted and nothing depends on the clock. Text files are ASCII with CR LF line
ends, as the program's other data files.

The pictures are drawn four times larger and averaged down, which smooths the
outlines; thin county lines come out as a faint tint of the land colour.
"""

import argparse
import csv
import json
import math
import os
import struct
import sys
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SUPER = 4  # subpixels per picture pixel, each way

# Radar picture: 341 x 225 pixels; the program reports the mouse in units of
# 621 across (-5 at the left edge) and 405 down.
RADAR_SIZE = (341, 225)
RADAR_UNITS_X = (-5.0, 616.0)
RADAR_UNITS_Y = (0.0, 405.0)
RADAR_HIT = 11.0  # the program's hit radius, in those units
HIT_SITE = "KTLX"  # must be found by a click on its own centre

# Satellite picture: 266 x 152 pixels, positions in twips (15 per pixel).
SAT_SIZE = (266, 152)
TWIPS = 15
SAT_HIT = 200  # the program's hit radius, in twips

# Colours: palette index -> RGB.
WATER, LAND, COUNTY, STATE, COAST, FRAME, SITE_RIM, SITE_DOT, REGION_RIM, REGION_DOT = range(10)
PALETTE = [
    (178, 205, 226),  # water and background
    (240, 236, 219),  # land
    (168, 158, 136),  # county line (one subpixel wide: a faint tint)
    (96, 86, 74),     # state line
    (72, 98, 124),    # coast and national border
    (64, 64, 64),     # inset frame
    (96, 0, 0),       # radar site rim
    (222, 28, 28),    # radar site
    (0, 52, 128),     # satellite region rim
    (255, 214, 64),   # satellite region
]

# Outlines left off the pictures: American Samoa and the Pacific islands
# other than Guam, which have no radar site in the table.
LEFT_OUT = {"AS", "FM", "MH", "MP", "PW"}

# The satellite regions: code, name, and the point the region centres on.
# Where neighbouring cities lie close together the centre sits a little
# away from the city, so that the centres stay more than two hit radii apart.
SAT_REGIONS = [
    ("SEA", "Pacific Northwest", 47.45, -122.31),
    ("SFO", "Northern California", 37.68, -122.44),
    ("LAX", "Southern California", 33.88, -118.39),
    ("BOI", "Snake River Plain", 43.83, -116.66),
    ("SLC", "Great Basin", 40.51, -111.58),
    ("PHX", "Desert Southwest", 33.26, -112.36),
    ("BIL", "Northern Rockies", 45.81, -108.54),
    ("DEN", "Central Rockies", 40.05, -104.57),
    ("ABQ", "Southern Rockies", 35.40, -106.84),
    ("BIS", "Northern Plains", 46.77, -100.75),
    ("OMA", "Central Plains", 41.81, -97.91),
    ("OKC", "Southern Plains", 35.39, -97.60),
    ("MAF", "West Texas", 31.96, -102.47),
    ("SAT", "South Texas", 29.06, -97.74),
    ("MSP", "Upper Midwest", 45.42, -93.12),
    ("ORD", "Great Lakes", 42.19, -87.82),
    ("STL", "Mid-Mississippi Valley", 38.85, -92.65),
    ("MEM", "Mid-South", 34.66, -89.51),
    ("MSY", "Gulf Coast", 29.75, -90.30),
    ("CVG", "Ohio Valley", 38.10, -84.16),
    ("ATL", "Southeast", 32.18, -84.32),
    ("MIA", "Florida", 25.79, -80.29),
    ("CLT", "Carolinas", 34.93, -79.33),
    ("DCA", "Mid-Atlantic", 39.43, -76.68),
    ("BOS", "New England", 42.45, -71.35),
]
# The whole-country row: the geographic centre of the contiguous states.
SAT_COUNTRY = ("US", "Continental US", 39.83, -98.58)


# ---------------------------------------------------------------- sources


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def read_counties(path):
    """County outlines as (state letters, list of rings of (lon, lat)), in file order."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    counties = []
    for feature in data["features"]:
        geometry = feature["geometry"]
        if geometry["type"] == "Polygon":
            polygons = [geometry["coordinates"]]
        elif geometry["type"] == "MultiPolygon":
            polygons = geometry["coordinates"]
        else:
            raise SystemExit("unexpected geometry %s" % geometry["type"])
        rings = []
        for polygon in polygons:
            for ring in polygon:
                rings.append([(float(lon), float(lat)) for lon, lat in ring])
        counties.append((feature["properties"]["ugc"][:2], rings))
    return counties


def tidy_place(place):
    text = " ".join(place.split())
    if text.isupper():
        text = " ".join(w[:1] + w[1:].lower() for w in text.split(" "))
    return text


def read_radar_sites(path):
    """The WSR-88D sites of the US and its territories, sorted by id."""
    sites = []
    for row in read_csv(path):
        if row["type"] != "wsr88d" or row["country"] != "USA":
            continue
        label = "%s %s, %s" % (row["id"], tidy_place(row["place"]), row["state"])
        sites.append((row["id"], row["state"], float(row["lat"]), float(row["lon"]), label))
    sites.sort()
    ids = [s[0] for s in sites]
    if len(set(ids)) != len(ids):
        raise SystemExit("duplicate radar site ids")
    return sites


# ---------------------------------------------------------------- projection


class Albers:
    """Albers equal-area conic on the sphere; x east, y north, in earth radii."""

    def __init__(self, lat0, lon0, lat1, lat2):
        p1, p2 = math.radians(lat1), math.radians(lat2)
        self.n = (math.sin(p1) + math.sin(p2)) / 2
        self.c = math.cos(p1) ** 2 + 2 * self.n * math.sin(p1)
        self.rho0 = math.sqrt(self.c - 2 * self.n * math.sin(math.radians(lat0))) / self.n
        self.lon0 = lon0

    def __call__(self, lon, lat):
        dlon = lon - self.lon0
        if dlon > 180:  # across the date line: the western Aleutians
            dlon -= 360
        elif dlon < -180:
            dlon += 360
        rho = math.sqrt(self.c - 2 * self.n * math.sin(math.radians(lat))) / self.n
        theta = self.n * math.radians(dlon)
        return rho * math.sin(theta), self.rho0 - rho * math.cos(theta)


class View:
    """A projection fitted into a box of the picture, in picture pixels.

    The fit takes the projected outline of the given states, leaving out
    vertices west of west_limit (the far Aleutians)."""

    def __init__(self, projection, counties, states, box, clip, pad=0.0, west_limit=None):
        self.projection = projection
        xs, ys = [], []
        for state, rings in counties:
            if state in states:
                for ring in rings:
                    for lon, lat in ring:
                        if west_limit is None or (lon - 360 if lon > 0 else lon) >= west_limit:
                            x, y = projection(lon, lat)
                            xs.append(x)
                            ys.append(y)
        bx0, by0, bx1, by1 = box[0] + pad, box[1] + pad, box[2] - pad, box[3] - pad
        self.scale = min((bx1 - bx0) / (max(xs) - min(xs)), (by1 - by0) / (max(ys) - min(ys)))
        self.x0 = (bx0 + bx1) / 2 - self.scale * (max(xs) + min(xs)) / 2
        self.y0 = (by0 + by1) / 2 + self.scale * (max(ys) + min(ys)) / 2
        self.clip = clip  # (x0, y0, x1, y1) in pixels, None for the whole picture

    def __call__(self, lon, lat):
        x, y = self.projection(lon, lat)
        return self.x0 + self.scale * x, self.y0 - self.scale * y


CONUS = Albers(23.0, -96.0, 29.5, 45.5)
ALASKA = Albers(50.0, -154.0, 55.0, 65.0)
HAWAII = Albers(3.0, -157.0, 8.0, 18.0)
CARIBBEAN = Albers(18.0, -66.0, 8.0, 18.0)
GUAM = Albers(13.0, 144.8, 8.0, 18.0)


# Which inset shows which states on the radar picture.
INSET_OF = {"AK": "AK", "HI": "HI", "PR": "PR", "VI": "PR", "GU": "GU"}


def radar_views(counties):
    w, h = RADAR_SIZE
    views = {"": View(CONUS, counties, set(conus_states(counties)), (2, 2, w - 2, h - 2), None)}
    # Insets: Alaska and Hawaii lower left, Guam beside Hawaii, Puerto Rico
    # with the Virgin Islands lower right.
    boxes = {
        "AK": (2, 164, 68, 222),
        "HI": (80, 196, 124, 222),
        "GU": (126, 208, 140, 222),
        "PR": (296, 204, 338, 222),
    }
    # Alaska is fitted to the mainland and the nearer islands; the far
    # Aleutians fall outside the box.
    views["AK"] = View(ALASKA, counties, {"AK"}, boxes["AK"], boxes["AK"], pad=2.0, west_limit=-169.0)
    views["HI"] = View(HAWAII, counties, {"HI"}, boxes["HI"], boxes["HI"], pad=2.0)
    views["GU"] = View(GUAM, counties, {"GU"}, boxes["GU"], boxes["GU"], pad=2.0)
    views["PR"] = View(CARIBBEAN, counties, {"PR", "VI"}, boxes["PR"], boxes["PR"], pad=2.0)
    return views


def conus_states(counties):
    return sorted({s for s, _ in counties if s not in INSET_OF and s not in LEFT_OUT})


# ---------------------------------------------------------------- raster


class Canvas:
    """A palette-indexed picture drawn at SUPER times the size."""

    def __init__(self, size, colour):
        self.w, self.h = size[0] * SUPER, size[1] * SUPER
        self.size = size
        self.rows = [bytearray([colour]) * self.w for _ in range(self.h)]

    def _clip(self, clip):
        if clip is None:
            return 0, 0, self.w, self.h
        x0, y0, x1, y1 = clip
        return (max(0, int(round(x0 * SUPER))), max(0, int(round(y0 * SUPER))),
                min(self.w, int(round(x1 * SUPER))), min(self.h, int(round(y1 * SUPER))))

    def rect(self, box, colour):
        cx0, cy0, cx1, cy1 = self._clip(box)
        for j in range(cy0, cy1):
            self.rows[j][cx0:cx1] = bytes([colour]) * (cx1 - cx0)

    def frame(self, box, colour, width):
        cx0, cy0, cx1, cy1 = self._clip(box)
        for j in range(cy0, cy1):
            row = self.rows[j]
            if j < cy0 + width or j >= cy1 - width:
                row[cx0:cx1] = bytes([colour]) * (cx1 - cx0)
            else:
                row[cx0:cx0 + width] = bytes([colour]) * width
                row[cx1 - width:cx1] = bytes([colour]) * width

    def polygon(self, rings, colour, clip):
        """Fills rings (in pixels) by the even-odd rule, sampling subpixel centres."""
        cx0, cy0, cx1, cy1 = self._clip(clip)
        crossings = {}
        for ring in rings:
            n = len(ring)
            for k in range(n):
                xa, ya = ring[k]
                xb, yb = ring[(k + 1) % n]
                xa, ya, xb, yb = xa * SUPER, ya * SUPER, xb * SUPER, yb * SUPER
                if ya == yb:
                    continue
                if ya > yb:
                    xa, ya, xb, yb = xb, yb, xa, ya
                j0 = max(cy0, int(math.ceil(ya - 0.5)))
                j1 = min(cy1, int(math.ceil(yb - 0.5)))
                slope = (xb - xa) / (yb - ya)
                for j in range(j0, j1):
                    crossings.setdefault(j, []).append(xa + (j + 0.5 - ya) * slope)
        for j in sorted(crossings):
            xs = sorted(crossings[j])
            row = self.rows[j]
            for k in range(0, len(xs) - 1, 2):
                i0 = max(cx0, int(math.ceil(xs[k] - 0.5)))
                i1 = min(cx1, int(math.ceil(xs[k + 1] - 0.5)))
                if i1 > i0:
                    row[i0:i1] = bytes([colour]) * (i1 - i0)

    def line(self, a, b, colour, width, clip):
        """A line of the given width in subpixels between two points in pixels."""
        cx0, cy0, cx1, cy1 = self._clip(clip)
        xa, ya, xb, yb = a[0] * SUPER, a[1] * SUPER, b[0] * SUPER, b[1] * SUPER
        steps = max(1, int(math.ceil(max(abs(xb - xa), abs(yb - ya)))))
        lo = (width - 1) // 2
        hi = width - lo
        for s in range(steps + 1):
            x = int(math.floor(xa + (xb - xa) * s / steps))
            y = int(math.floor(ya + (yb - ya) * s / steps))
            for j in range(max(cy0, y - lo), min(cy1, y + hi)):
                i0, i1 = max(cx0, x - lo), min(cx1, x + hi)
                if i1 > i0:
                    self.rows[j][i0:i1] = bytes([colour]) * (i1 - i0)

    def disc(self, centre, radius, colour):
        """A disc of the given radius in pixels, by subpixel centres."""
        x, y, r = centre[0] * SUPER, centre[1] * SUPER, radius * SUPER
        for j in range(max(0, int(y - r) - 1), min(self.h, int(y + r) + 2)):
            for i in range(max(0, int(x - r) - 1), min(self.w, int(x + r) + 2)):
                if (i + 0.5 - x) ** 2 + (j + 0.5 - y) ** 2 <= r * r:
                    self.rows[j][i] = colour

    def pixels(self):
        """The picture at its own size: each pixel the mean of its subpixels."""
        out = []
        area = SUPER * SUPER
        for py in range(self.size[1]):
            sub = self.rows[py * SUPER:(py + 1) * SUPER]
            line = bytearray()
            for px in range(self.size[0]):
                r = g = b = 0
                for row in sub:
                    for c in row[px * SUPER:(px + 1) * SUPER]:
                        cr, cg, cb = PALETTE[c]
                        r += cr
                        g += cg
                        b += cb
                line += bytes(((r + area // 2) // area, (g + area // 2) // area, (b + area // 2) // area))
            out.append(bytes(line))
        return out


def png_bytes(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size[0], size[1], 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


# ---------------------------------------------------------------- map drawing


def edge_classes(counties):
    """Each county edge -> COUNTY, STATE or COAST, by the states that share it.

    Shared borders hold the same vertices in both counties, so an edge used by
    one county only lies on the coast or the national border."""
    users = {}
    for index, (state, rings) in enumerate(counties):
        for ring in rings:
            for key in ring_edges(ring):
                users.setdefault(key, []).append((index, state))
    classes = {}
    for key, who in users.items():
        if len({i for i, _ in who}) < 2:
            classes[key] = COAST
        elif len({s for _, s in who}) > 1:
            classes[key] = STATE
        else:
            classes[key] = COUNTY
    return classes


LINE_WIDTH = {COUNTY: 1, STATE: 2, COAST: 2}


def draw_land(canvas, counties, classes, view, states):
    chosen = [(s, rings) for s, rings in counties if s in states]
    for _, rings in chosen:
        canvas.polygon([[view(lon, lat) for lon, lat in ring] for ring in rings], LAND, view.clip)
    for kind in (COUNTY, STATE, COAST):
        edges = sorted({key for _, rings in chosen for ring in rings
                        for key in ring_edges(ring) if classes[key] == kind})
        for a, b in edges:
            canvas.line(view(*a), view(*b), kind, LINE_WIDTH[kind], view.clip)


def ring_edges(ring):
    for k in range(len(ring) - 1):
        a, b = ring[k], ring[k + 1]
        if a != b:
            yield (a, b) if a < b else (b, a)


def radar_units(point):
    (u0, u1), (v0, v1) = RADAR_UNITS_X, RADAR_UNITS_Y
    x = u0 + point[0] * (u1 - u0) / RADAR_SIZE[0]
    y = v0 + point[1] * (v1 - v0) / RADAR_SIZE[1]
    return round(x, 1), round(y, 1)


def number(value):
    text = "%.1f" % value
    return text[:-2] if text.endswith(".0") else text


def build_radar(counties, classes, sites):
    views = radar_views(counties)
    canvas = Canvas(RADAR_SIZE, WATER)
    draw_land(canvas, counties, classes, views[""], set(conus_states(counties)))
    for inset in ("AK", "HI", "GU", "PR"):
        view = views[inset]
        canvas.rect(view.clip, WATER)
        draw_land(canvas, counties, classes, view, {s for s, i in INSET_OF.items() if i == inset})
        canvas.frame(view.clip, FRAME, 3)

    placed = []
    for site_id, state, lat, lon, label in sites:
        view = views[INSET_OF.get(state, "")]
        point = view(lon, lat)
        if view.clip is None:
            for box in (views[i].clip for i in ("AK", "HI", "GU", "PR")):
                if box[0] - 2 <= point[0] <= box[2] + 2 and box[1] - 2 <= point[1] <= box[3] + 2:
                    raise SystemExit("%s lies under an inset" % site_id)
        else:
            x0, y0, x1, y1 = view.clip
            if not (x0 + 2 <= point[0] <= x1 - 2 and y0 + 2 <= point[1] <= y1 - 2):
                raise SystemExit("%s lies outside its inset" % site_id)
        placed.append((site_id, point, label))
    for _, point, _ in placed:
        canvas.disc(point, 1.9, SITE_RIM)
        canvas.disc(point, 1.3, SITE_DOT)

    lines, centres = [], []
    for site_id, point, label in placed:
        x, y = radar_units(point)
        if not (RADAR_UNITS_X[0] <= x <= RADAR_UNITS_X[1] and RADAR_UNITS_Y[0] <= y <= RADAR_UNITS_Y[1]):
            raise SystemExit("%s at %s,%s is off the radar picture" % (site_id, x, y))
        lines.append("%s,%s,%s" % (number(x), number(y), label))
        centres.append((site_id, x, y))
    return canvas, lines, centres


def radar_hit(centres, x, y):
    """The site the program picks for a click: the first within the hit radius."""
    for site_id, sx, sy in centres:
        if math.hypot(sx - x, sy - y) < RADAR_HIT:
            return site_id
    return None


def check_radar(centres):
    if not any(site_id == HIT_SITE for site_id, _, _ in centres):
        raise SystemExit("%s is not on the radar picture" % HIT_SITE)
    shadowed = []
    for site_id, x, y in centres:
        hit = radar_hit(centres, x, y)
        if site_id == HIT_SITE and hit != HIT_SITE:
            raise SystemExit("a click on %s finds %s" % (HIT_SITE, hit))
        if hit != site_id:
            shadowed.append((site_id, hit))
    return shadowed


def build_satellite(counties, classes):
    w, h = SAT_SIZE
    view = View(CONUS, counties, set(conus_states(counties)), (2, 2, w - 2, h - 2), None)
    canvas = Canvas(SAT_SIZE, WATER)
    draw_land(canvas, counties, classes, view, set(conus_states(counties)))
    rows = []
    for code, name, lat, lon in SAT_REGIONS + [SAT_COUNTRY]:
        px, py = view(lon, lat)
        x, y = int(round(px * TWIPS)), int(round(py * TWIPS))
        if not (0 <= x <= w * TWIPS and 0 <= y <= h * TWIPS):
            raise SystemExit("%s at %d,%d is off the satellite picture" % (code, x, y))
        rows.append((x, y, code, name, (px, py)))
    for _, _, _, _, point in rows[:len(SAT_REGIONS)]:
        canvas.disc(point, 2.6, REGION_RIM)
        canvas.disc(point, 1.7, REGION_DOT)
    return canvas, rows


def check_satellite(rows):
    if len(rows) != 26 or rows[-1][2] != "US":
        raise SystemExit("the satellite table needs 25 regions and the US row last")
    closest = None
    for i in range(25):
        for j in range(i + 1, 25):
            d = math.hypot(rows[i][0] - rows[j][0], rows[i][1] - rows[j][1])
            if closest is None or d < closest[0]:
                closest = (d, rows[i][2], rows[j][2])
    if closest[0] < 2 * SAT_HIT:
        raise SystemExit("satellite regions %s and %s are only %.0f twips apart"
                         % (closest[1], closest[2], closest[0]))
    return closest


# ---------------------------------------------------------------- output


def write_lines(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = "".join(line + "\r\n" for line in lines).encode("ascii")
    with open(path, "wb") as f:
        f.write(data)


def write_png(path, canvas):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(canvas.size, canvas.pixels()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(REPO, "public-data"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    parser.add_argument("--fixtures", default=os.path.join(REPO, "tests", "data", "fixtures", "map"))
    parser.add_argument("--picture", metavar="ST", help="draw the map pictures of one state")
    args = parser.parse_args()

    geo = os.path.join(args.source, "geo")
    counties = read_counties(os.path.join(geo, "counties_simplified.geojson"))
    sites = read_radar_sites(os.path.join(geo, "radar_sites.csv"))
    classes = edge_classes(counties)

    radar, radar_lines, centres = build_radar(counties, classes, sites)
    shadowed = check_radar(centres)
    satellite, sat_rows = build_satellite(counties, classes)
    closest = check_satellite(sat_rows)
    sat_lines = ["%d,%d,%s,%s" % row[:4] for row in sat_rows]
    for line in radar_lines + sat_lines:
        if not line.isascii():
            raise SystemExit("not ASCII: %r" % line)

    write_png(os.path.join(args.out, "radarmap.png"), radar)
    write_lines(os.path.join(args.out, "nationalsites.txt"), radar_lines)
    write_png(os.path.join(args.out, "satmap.png"), satellite)
    write_lines(os.path.join(args.out, "satsites.txt"), sat_lines)
    print("%d radar sites, %d found under an earlier site: %s" % (
        len(centres), len(shadowed), " ".join("%s(%s)" % s for s in shadowed)))
    print("satellite regions at least %.0f twips apart (%s, %s)" % closest)

    import map_layers  # needs shapely and PIL, which the pictures above do not
    picture = None
    if args.picture:
        picture = (args.picture, os.path.join(REPO, "docs", "screenshots", "map-layers-%s.png" % args.picture))
    map_layers.build_all(args.source, args.out, args.fixtures, write_lines, picture)


if __name__ == "__main__":
    sys.exit(main())
