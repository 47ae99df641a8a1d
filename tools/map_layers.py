"""The state maps of the warnings map: maps.zip, mapborders.ini, counties.txt, cities.txt.

Called by tools/gen_maps.py, which passes the source and output folders.
Needs the python3-shapely and python3-pil packages (Debian's /usr/bin/python3).

Every state of the map's state menus (the 48 contiguous states and Hawaii) has
a box, a line of mapborders.ini:

    ST,ScaleLeft,ScaleTop,ScaleHeight,ScaleWidth

in degrees: the west edge's longitude, minus the north edge's latitude, the
box's height and width; the lines are sorted by state code. A point maps to
the 587 x 539 pixel surface of the map by

    px = (lon - ScaleLeft) / ScaleWidth * 587
    py = (-lat - ScaleTop) / ScaleHeight * 539

rounded to the nearest pixel (halves to even), and everything here is drawn,
placed and checked with that one mapping. The map keeps the box's numbers in
single precision, and so the longitudes of counties.txt and cities.txt and
both coordinates of its data file's points; so does everything here. The map
shows pixels 20..566 x 20..518 of the surface; each state's own outline lies
inside that part with a margin, and a degree of longitude is drawn
cos(mid-latitude) times as long as a degree of latitude.

maps.zip holds four GIF pictures per state, 587 x 539, flat colours with exact
palettes and no smoothing:
- ST_county.gif: every county reaching into the box, key grey with 1-pixel
  black outlines (8-connected lines, which stop a 4-connected flood fill);
  all else black (sea, Great Lakes, Canada, Mexico);
- ST_zone.gif: the same for the public forecast zones;
- ST_overlay.gif: key grey with county lines and heavier state lines, to be
  laid over the other pictures with the key grey transparent;
- ST_background.gif: the state's land, its neighbours' land and the rest.

Zone outlines: a zone made of whole counties is their union; a county shared
by several zones is divided along the fire weather zone outlines of the same
ids, and what no outline covers goes to the zones of the county without an
outline (or, as a thin sliver, to the outlined zone it borders). The outlines
of states are their counties' union, so state and county lines coincide.

Flood fills start at a county's point of counties.txt, or at a county's or
zone's centre (geo/counties.csv, geo/zones.csv), which the map's data file
gives. A seed whose pixel is black, or grey but of another area, is opened
when the point lies inside its area or within FILL_REACH pixels of it: the
pixel and the shortest 4-connected path from it to the area's grey pixels (at
most OPEN_STEPS long) turn grey and join that piece of the area, and their
neighbours of other pieces turn black. Only points inside their area take a
pixel from a small area; pixels opened before stay as they are. Small
counties keep at least their point's pixel this way.

counties.txt has the map's fixed columns: state (3), latitude (6), blank,
longitude (8), blank, name (30). Each point lies inside its county and maps to
a grey pixel of the county's own area on its state's county picture: the
county's pole of inaccessibility on that picture, or the nearest pixel centre
that works after rounding to the columns.

cities.txt: name,state,population,lat,lon; up to CITIES_PER_STATE of the
largest places of each state whose labels (bold 12-pixel text below the
place's dot, about 7 pixels a letter) run into no label of a larger place on
the maps that draw both (a map draws every place inside its box).

The test tables go to tests/data/fixtures/map/: regions.csv has a line

    ST,ugc,px,py,count,minx,miny,maxx,maxy

for every county of a state (seeded at its counties.txt point) and every zone
(seeded at its centre), giving the seed pixel and the number and bounding box
of the pixels a 4-connected fill over the state's county or zone picture
reaches; every pixel of such a fill lies within FILL_REACH pixels of its area.
zone_exceptions.txt lists the zones whose centre seeds no fill of their own
zone, with the reason.
"""

import csv
import io
import json
import math
import os
import unicodedata
import zipfile
from collections import defaultdict

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from shapely.affinity import affine_transform
from shapely.geometry import MultiPolygon, Point, Polygon
from shapely.ops import polylabel, unary_union
from shapely.validation import make_valid

# The states of the map's state menus, in menu order.
STATES = [
    "AL", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
    "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO",
    "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR",
    "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI",
    "WY",
]

SURFACE_W, SURFACE_H = 587, 539
VISIBLE = (20, 20, 566, 518)  # first and last visible pixel, each way
MARGIN = 16  # pixels between a state's outline and the visible edge
MARGIN_CHECK = 8  # the least the check accepts after rounding the box

KEY_GREY = (132, 130, 132)
BLACK = (0, 0, 0)
MASK_PALETTE = [BLACK, KEY_GREY]  # zone and county pictures: index 1 is grey
OVERLAY_PALETTE = [KEY_GREY, (64, 64, 64), BLACK]  # field, county line, state line
BACKGROUND_PALETTE = [
    (168, 196, 222),  # outside the counties: sea, lakes, foreign land
    (250, 245, 228),  # the state's own land
    (224, 219, 204),  # neighbouring land
]

FILL_REACH = 1.5  # a fill's pixel centres stay this close to their area, in pixels
OPEN_STEPS = 3  # longest path opened from a seed to its area's grey pixels
LARGE_AREA = 100  # grey pixels of an area that can give one to a seed next to it
SLIVER = 0.01  # degrees: thinner leftovers of a shared county are slivers
CITIES_PER_STATE = 12
CITY_CANDIDATES = 80  # the largest places considered per state
CHAR_WIDTH = 7  # label width per character, pixels
LABEL_HEIGHT = 14


# ---------------------------------------------------------------- sources


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def polygonal(geom):
    """The polygons of a geometry, as one MultiPolygon (maybe empty)."""
    if geom.is_empty:
        return MultiPolygon()
    if geom.geom_type == "Polygon":
        return MultiPolygon([geom])
    if geom.geom_type == "MultiPolygon":
        return geom
    parts = []
    for g in getattr(geom, "geoms", []):
        if g.geom_type == "Polygon":
            parts.append(g)
        elif g.geom_type in ("MultiPolygon", "GeometryCollection"):
            parts.extend(polygonal(g).geoms)
    return MultiPolygon([p for p in parts if not p.is_empty])


def read_outlines(path):
    """Outlines by UGC: the valid union of the features of each UGC."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    parts = defaultdict(list)
    for feature in data["features"]:
        geometry = feature["geometry"]
        if geometry["type"] == "Polygon":
            polygons = [geometry["coordinates"]]
        elif geometry["type"] == "MultiPolygon":
            polygons = geometry["coordinates"]
        else:
            raise SystemExit("unexpected geometry %s" % geometry["type"])
        for polygon in polygons:
            shell = [(float(x), float(y)) for x, y in polygon[0]]
            holes = [[(float(x), float(y)) for x, y in ring] for ring in polygon[1:]]
            parts[feature["properties"]["ugc"]].append(Polygon(shell, holes))
    outlines = {}
    for ugc in sorted(parts):
        fixed = [p if p.is_valid else polygonal(make_valid(p)) for p in parts[ugc]]
        geom = polygonal(unary_union(fixed)) if len(fixed) > 1 else polygonal(fixed[0])
        if not geom.is_empty:
            outlines[ugc] = geom
    return outlines


class Sources:
    def __init__(self, folder):
        geo = os.path.join(folder, "geo")
        self.counties = read_outlines(os.path.join(geo, "counties_simplified.geojson"))
        self.fire = read_outlines(os.path.join(geo, "fire_zones_simplified.geojson"))
        self.county_rows = {r["ugc"]: r for r in read_csv(os.path.join(geo, "counties.csv"))}
        self.zone_rows = {r["ugc"]: r for r in read_csv(os.path.join(geo, "zones.csv"))}
        self.pairs = sorted({(r["zone_ugc"], r["county_ugc"])
                             for r in read_csv(os.path.join(geo, "zone_county.csv"))})
        self.cities = read_csv(os.path.join(geo, "cities.csv"))
        missing = sorted(u for u, r in self.county_rows.items()
                         if r["state"] in STATES and u not in self.counties)
        if missing:
            raise SystemExit("counties without an outline: %s" % " ".join(missing))


# ---------------------------------------------------------------- zones


def build_zones(src):
    """Zone outlines by UGC; how each was made: 'counties' (whole counties),
    'fire' (fire-zone outline within its counties) or 'rest' (its counties less
    the outlined zones sharing them); and the pieces the zones are made of, as
    (outline, zones) with the zones sharing each piece."""
    zones_of = defaultdict(list)
    for zone, county in src.pairs:
        zones_of[county].append(zone)
    pieces = defaultdict(list)
    atoms = []
    outlined_in_shared = set()
    bare_in_shared = set()
    for county in sorted(zones_of):
        geom = src.counties.get(county)
        if geom is None:
            continue
        zones = sorted(set(zones_of[county]))
        if len(zones) == 1:
            pieces[zones[0]].append(geom)
            atoms.append((geom, (zones[0],)))
            continue
        taken = []
        used = None
        for zone in zones:
            if zone not in src.fire:
                continue
            part = geom.intersection(src.fire[zone])
            if used is not None:
                part = part.difference(used)
            part = polygonal(part)
            if part.is_empty or part.area < 1e-9:
                continue
            taken.append((zone, part))
            used = part if used is None else polygonal(used.union(part))
        bare = [z for z in zones if z not in src.fire]
        rest = geom if used is None else polygonal(geom.difference(used))
        for piece in sorted(rest.geoms, key=lambda p: (-p.area, p.bounds)):
            if piece.area < 1e-12:
                continue
            thin = 2 * piece.area / piece.length < SLIVER
            if bare and not (thin and taken):
                for zone in bare:
                    pieces[zone].append(piece)
                    bare_in_shared.add(zone)
                atoms.append((piece, tuple(bare)))
                continue
            if not taken:
                continue
            reach = piece.buffer(1e-4)
            contact = [(reach.intersection(part).area, -i) for i, (_, part) in enumerate(taken)]
            best = -max(contact)[1]
            taken[best] = (taken[best][0], polygonal(taken[best][1].union(piece)))
        for zone, part in taken:
            pieces[zone].append(part)
            atoms.append((part, (zone,)))
            outlined_in_shared.add(zone)
    outlines, method = {}, {}
    for zone in sorted({z for z, _ in src.pairs}):
        if not pieces[zone]:
            continue
        geom = polygonal(unary_union(pieces[zone]))
        if geom.is_empty:
            continue
        outlines[zone] = geom
        if zone in bare_in_shared:
            method[zone] = "rest"
        elif zone in outlined_in_shared:
            method[zone] = "fire"
        else:
            method[zone] = "counties"
    return outlines, method, atoms


# ---------------------------------------------------------------- boxes


def single(value):
    """A number as the map keeps it, in single precision."""
    return float(np.float32(value))


class Box:
    """A state's box and the map's one mapping of points to pixels. The map
    reads the box's four numbers into single precision; so does this."""

    def __init__(self, state, left, top, height, width):
        self.state = state
        self.numbers = (left, top, height, width)  # as written
        self.left, self.top, self.height, self.width = (single(v) for v in self.numbers)

    def px(self, lon, lat):
        return (lon - self.left) / self.width * SURFACE_W, (-lat - self.top) / self.height * SURFACE_H

    def pixel(self, lon, lat):
        x, y = self.px(lon, lat)
        return round(x), round(y)  # halves to even

    def lonlat(self, x, y):
        return self.left + x / SURFACE_W * self.width, -(self.top + y / SURFACE_H * self.height)

    def bounds(self, pad=0.0):
        """The surface in degrees (west, south, east, north), widened by pad pixels."""
        dx, dy = pad * self.width / SURFACE_W, pad * self.height / SURFACE_H
        return (self.left - dx, -(self.top + self.height) - dy,
                self.left + self.width + dx, -self.top + dy)

    def rings(self, geom):
        """The rings of a polygonal geometry in surface coordinates, by polygon."""
        out = []
        for poly in polygonal(geom).geoms:
            rings = []
            for ring in [poly.exterior] + list(poly.interiors):
                a = np.asarray(ring.coords, dtype=float)
                x = (a[:, 0] - self.left) / self.width * SURFACE_W
                y = (-a[:, 1] - self.top) / self.height * SURFACE_H
                rings.append(np.column_stack((x, y)))
            out.append(rings)
        return out

    def to_surface(self, geom):
        a = SURFACE_W / self.width
        e = SURFACE_H / self.height
        return affine_transform(geom, [a, 0, 0, -e, -self.left * a, -self.top * e])

    def line(self):
        return ",".join([self.state] + [fixed4(v) for v in self.numbers])


def fixed4(value):
    text = "%.4f" % value
    return "0.0000" if text == "-0.0000" else text


def make_box(state, geom):
    west, south, east, north = geom.bounds
    c = math.cos(math.radians((south + north) / 2))
    x0, y0, x1, y1 = VISIBLE
    scale = min((x1 - x0 - 2 * MARGIN) / ((east - west) * c), (y1 - y0 - 2 * MARGIN) / (north - south))
    width = SURFACE_W / (scale * c)
    height = SURFACE_H / scale
    left = (west + east) / 2 - (x0 + x1) / 2 / SURFACE_W * width
    top = -(south + north) / 2 - (y0 + y1) / 2 / SURFACE_H * height
    return Box(state, *(float(fixed4(v)) for v in (left, top, height, width)))


def name_point(lat_text_, lon_text_):
    """A counties.txt or cities.txt point as the map takes it: the latitude in
    double, the longitude in single precision."""
    return single(float(lon_text_)), float(lat_text_)


def record_point(lat, lon):
    """A data file point (lon;lat) as the map takes it: both in single precision."""
    return single(lon), single(lat)


# ---------------------------------------------------------------- raster


def spans(polygons):
    """Pixel rows of a polygonal shape in surface coordinates: (row, first, end)
    arrays of the pixels whose centres lie inside (even-odd rule)."""
    edges = []
    for rings in polygons:
        for ring in rings:
            edges.append(np.column_stack((ring[:-1], ring[1:])))
    if not edges:
        return np.zeros(0, int), np.zeros(0, int), np.zeros(0, int)
    e = np.concatenate(edges)
    x0, y0, x1, y1 = e[:, 0], e[:, 1], e[:, 2], e[:, 3]
    keep = y0 != y1
    x0, y0, x1, y1 = x0[keep], y0[keep], x1[keep], y1[keep]
    jlo = np.clip(np.ceil(np.minimum(y0, y1)), 0, SURFACE_H).astype(np.int64)
    jhi = np.clip(np.ceil(np.maximum(y0, y1)), 0, SURFACE_H).astype(np.int64)
    counts = np.maximum(jhi - jlo, 0)
    total = int(counts.sum())
    if total == 0:
        return np.zeros(0, int), np.zeros(0, int), np.zeros(0, int)
    which = np.repeat(np.arange(len(counts)), counts)
    rows = jlo[which] + np.arange(total) - np.repeat(np.cumsum(counts) - counts, counts)
    xs = x0[which] + (rows - y0[which]) * (x1[which] - x0[which]) / (y1[which] - y0[which])
    order = np.lexsort((xs, rows))
    rows, xs = rows[order], xs[order]
    if len(rows) % 2 or np.any(rows[0::2] != rows[1::2]):
        raise SystemExit("odd crossings in a polygon")
    row = rows[0::2]
    first = np.clip(np.ceil(xs[0::2]), 0, SURFACE_W).astype(np.int64)
    end = np.clip(np.ceil(xs[1::2]), 0, SURFACE_W).astype(np.int64)
    keep = first < end
    return row[keep], first[keep], end[keep]


def paint(raster, span, value):
    for j, a, b in zip(*(s.tolist() for s in span)):
        raster[j, a:b] = value


def span_mask(span, window):
    """The pixels of spans within a window (x0, y0, x1, y1), inclusive."""
    x0, y0, x1, y1 = window
    mask = np.zeros((y1 - y0 + 1, x1 - x0 + 1), bool)
    for j, a, b in zip(*(s.tolist() for s in span)):
        if y0 <= j <= y1:
            a, b = max(a, x0), min(b, x1 + 1)
            if a < b:
                mask[j - y0, a - x0:b - x0] = True
    return mask


def ring_edges(polygons):
    """Edges between the rings' vertices rounded to pixels (halves to even),
    each with its lesser end first."""
    out = []
    for rings in polygons:
        for ring in rings:
            v = np.rint(ring).astype(np.int64)
            e = np.column_stack((v[:-1], v[1:]))
            swap = (e[:, 0] > e[:, 2]) | ((e[:, 0] == e[:, 2]) & (e[:, 1] > e[:, 3]))
            e[swap] = e[swap][:, [2, 3, 0, 1]]
            lo_x, hi_x = np.minimum(e[:, 0], e[:, 2]), np.maximum(e[:, 0], e[:, 2])
            lo_y, hi_y = np.minimum(e[:, 1], e[:, 3]), np.maximum(e[:, 1], e[:, 3])
            near = (hi_x >= 0) & (lo_x < SURFACE_W) & (hi_y >= 0) & (lo_y < SURFACE_H)
            out.append(e[near])
    return np.concatenate(out) if out else np.zeros((0, 4), np.int64)


def line_mask(edges):
    """1-pixel lines along edges: one pixel per step along the longer axis, the
    other coordinate rounded, so each line is 8-connected."""
    mask = np.zeros((SURFACE_H, SURFACE_W), bool)
    if len(edges) == 0:
        return mask
    edges = np.unique(edges, axis=0)
    x0, y0, x1, y1 = edges.T
    dx, dy = x1 - x0, y1 - y0
    n = np.maximum(np.abs(dx), np.abs(dy))
    counts = n + 1
    which = np.repeat(np.arange(len(edges)), counts)
    t = np.arange(int(counts.sum())) - np.repeat(np.cumsum(counts) - counts, counts)
    nn = np.maximum(n[which], 1)
    x = x0[which] + np.floor_divide(2 * dx[which] * t + nn, 2 * nn)
    y = y0[which] + np.floor_divide(2 * dy[which] * t + nn, 2 * nn)
    keep = (x >= 0) & (x < SURFACE_W) & (y >= 0) & (y < SURFACE_H)
    mask[y[keep], x[keep]] = True
    return mask


def thicken(mask):
    """A line widened by its four neighbours."""
    out = mask.copy()
    out[1:, :] |= mask[:-1, :]
    out[:-1, :] |= mask[1:, :]
    out[:, 1:] |= mask[:, :-1]
    out[:, :-1] |= mask[:, 1:]
    return out


def dilate8(mask):
    out = mask.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                shifted = np.zeros_like(mask)
                ys = slice(max(dy, 0), mask.shape[0] + min(dy, 0))
                yd = slice(max(-dy, 0), mask.shape[0] + min(-dy, 0))
                xs = slice(max(dx, 0), mask.shape[1] + min(dx, 0))
                xd = slice(max(-dx, 0), mask.shape[1] + min(-dx, 0))
                shifted[yd, xd] = mask[ys, xs]
                out |= shifted
    return out


def components(grey):
    """4-connected parts of the grey pixels: a raster of part numbers (-1 on
    black) and per part its pixel count and bounding box."""
    h, w = grey.shape
    padded = np.zeros((h, w + 2), np.int8)
    padded[:, 1:-1] = grey
    d = np.diff(padded, axis=1)
    sj, si = np.nonzero(d == 1)
    ej, ei = np.nonzero(d == -1)
    sj, si, ei = sj.tolist(), si.tolist(), ei.tolist()
    n = len(sj)
    parent = list(range(n))

    def find(a):
        while parent[a] != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    row_start = np.searchsorted(np.asarray(sj, dtype=np.int64), np.arange(h + 1)).tolist()
    for j in range(1, h):
        p, p_end = row_start[j - 1], row_start[j]
        q, q_end = row_start[j], row_start[j + 1]
        while p < p_end and q < q_end:
            if si[p] < ei[q] and si[q] < ei[p]:
                a, b = find(p), find(q)
                if a != b:
                    parent[max(a, b)] = min(a, b)
            if ei[p] < ei[q]:
                p += 1
            else:
                q += 1
    part = np.full((h, w), -1, np.int32)
    number = {}
    counts, boxes = [], []
    for r in range(n):
        root = find(r)
        if root not in number:
            number[root] = len(counts)
            counts.append(0)
            boxes.append([si[r], sj[r], ei[r] - 1, sj[r]])
        k = number[root]
        j, a, b = sj[r], si[r], ei[r]
        part[j, a:b] = k
        counts[k] += b - a
        box = boxes[k]
        box[0] = min(box[0], a)
        box[2] = max(box[2], b - 1)
        box[3] = max(box[3], j)
    return part, counts, boxes


# ---------------------------------------------------------------- layers


class Layer:
    """A zone or county picture of one state: areas drawn as key grey with
    black outlines, and what is needed to seed and check fills on it. The
    areas are made of pieces (a county is one piece; zones sharing the rest
    of a county share that piece); the pixels are painted by piece."""

    def __init__(self, box, outlines, atoms):
        self.box = box
        west, south, east, north = box.bounds(pad=2)

        def near(geom):
            b = geom.bounds
            return not (b[0] > east or b[2] < west or b[1] > north or b[3] < south)

        self.names = sorted(u for u in outlines if near(outlines[u]))
        self.outlines = outlines
        atoms = [(g, names) for g, names in atoms if near(g)]
        self.atoms = atoms
        self.members = defaultdict(list)
        self.label = np.zeros((SURFACE_H, SURFACE_W), np.int32)
        for n, (geom, names) in enumerate(atoms, 1):
            paint(self.label, spans(box.rings(geom)), n)
            for u in names:
                self.members[u].append(n)
        self.mine = {}
        for u in self.names:
            lookup = np.zeros(len(atoms) + 1, bool)
            lookup[self.members[u]] = True
            self.mine[u] = lookup
        self.rings = {u: box.rings(outlines[u]) for u in self.names}
        self.spans = {u: spans(self.rings[u]) for u in self.names}
        edges = [ring_edges(self.rings[u]) for u in self.names]
        self.edges = np.concatenate(edges) if edges else np.zeros((0, 4), np.int64)
        self.lines = line_mask(self.edges)
        self.grey = (self.label > 0) & ~self.lines
        self.owner = self.label.copy()  # the piece of each pixel, as fills see it
        self.kept = np.zeros((SURFACE_H, SURFACE_W), bool)
        self.opened = []
        self._parts = None
        self._surface = {}

    def belongs(self, ugc, x, y):
        """Whether pixel (x, y) is a grey pixel of the area."""
        return bool(self.grey[y, x] and self.mine[ugc][self.owner[y, x]])

    def open(self, ugc, lon, lat, steal=False):
        """Lets a fill seeded at the point start in the area's own pixels: the
        point's pixel, and the shortest 4-connected path from it to the grey
        pixels of a piece of the area (at most OPEN_STEPS pixels, over black or
        the area's own pixels), join that piece: they turn grey, and their
        neighbours of other pieces black. The point's pixel is taken from a
        small neighbouring area only with steal; pixels opened before are kept."""
        x, y = self.box.pixel(lon, lat)
        if not (0 <= x < SURFACE_W and 0 <= y < SURFACE_H) or ugc not in self.mine:
            return False
        mine = self.mine[ugc]
        owner, grey, kept = self.owner, self.grey, self.kept
        if grey[y, x] and mine[owner[y, x]]:
            return False
        if not mine[owner[y, x]] and (kept[y, x] or (grey[y, x] and not steal and self.small(owner[y, x]))):
            return False
        k = owner[y, x] if mine[owner[y, x]] else self.members[ugc][0]  # the piece joined

        def inside(qx, qy):
            return 0 <= qx < SURFACE_W and 0 <= qy < SURFACE_H

        path = [(x, y)]
        came = {(x, y): None}
        frontier = [(x, y)]
        for _ in range(OPEN_STEPS):
            reached = None
            following = []
            for cx, cy in frontier:
                for qx, qy in ((cx, cy - 1), (cx - 1, cy), (cx + 1, cy), (cx, cy + 1)):
                    if (qx, qy) in came or not inside(qx, qy):
                        continue
                    came[(qx, qy)] = (cx, cy)
                    if grey[qy, qx] and mine[owner[qy, qx]]:
                        reached = (cx, cy)
                        k = owner[qy, qx]
                        break
                    if not grey[qy, qx] and (mine[owner[qy, qx]] or not kept[qy, qx]):
                        following.append((qx, qy))
                if reached:
                    break
            if reached:
                path = []
                while reached is not None:
                    path.append(reached)
                    reached = came[reached]
                break
            frontier = following
        on_path = set(path)
        closing = set()
        for px, py in path:
            for qx, qy in ((px - 1, py), (px + 1, py), (px, py - 1), (px, py + 1)):
                if (qx, qy) not in on_path and inside(qx, qy) and owner[qy, qx] != k and grey[qy, qx]:
                    if kept[qy, qx]:
                        return False
                    closing.add((qx, qy))
        for qx, qy in closing:
            grey[qy, qx] = False
        for px, py in path:
            grey[py, px] = True
            owner[py, px] = k
            kept[py, px] = True
        self.opened.append((ugc, x, y, len(path)))
        self._parts = None
        return True

    def small(self, k):
        """Whether a piece has few grey pixels, too few to give one away."""
        return np.count_nonzero(self.grey & (self.owner == k)) < LARGE_AREA

    def keep(self, lon, lat):
        """Keeps the pixel of a point from being taken by later openings."""
        x, y = self.box.pixel(lon, lat)
        if 0 <= x < SURFACE_W and 0 <= y < SURFACE_H:
            self.kept[y, x] = True

    def parts(self):
        if self._parts is None:
            self._parts = components(self.grey)
        return self._parts

    def surface_outline(self, ugc):
        if ugc not in self._surface:
            self._surface[ugc] = self.box.to_surface(self.outlines[ugc])
        return self._surface[ugc]

    def reach(self, ugc, lon, lat):
        """How far a point outside an area lies from it, in pixels: the
        distance of the centre of the point's pixel."""
        if self.outlines[ugc].contains(Point(lon, lat)):
            return 0.0
        return self.surface_outline(ugc).distance(Point(*self.box.pixel(lon, lat)))

    def fill(self, ugc, x, y):
        """The fill from pixel (x, y): (count, bbox, pixels farther than
        FILL_REACH from the area) or None on black."""
        part, counts, boxes = self.parts()
        if not (0 <= x < SURFACE_W and 0 <= y < SURFACE_H) or part[y, x] < 0:
            return None
        k = int(part[y, x])
        x0, y0, x1, y1 = boxes[k]
        window = (max(x0 - 1, 0), max(y0 - 1, 0), min(x1 + 1, SURFACE_W - 1), min(y1 + 1, SURFACE_H - 1))
        filled = part[window[1]:window[3] + 1, window[0]:window[2] + 1] == k
        near = dilate8(span_mask(self.spans[ugc], window)) if ugc in self.spans else np.zeros_like(filled)
        far = 0
        doubtful = np.argwhere(filled & ~near)
        if len(doubtful):
            area = self.surface_outline(ugc)
            for j, i in doubtful.tolist():
                if area.distance(Point(window[0] + i, window[1] + j)) > FILL_REACH:
                    far += 1
        return counts[k], boxes[k], far

    def picture(self):
        return self.grey.astype(np.uint8)  # index 1 = key grey


def gif_bytes(pixels, palette):
    image = Image.fromarray(pixels, "P")
    flat = []
    for rgb in palette:
        flat.extend(rgb)
    image.putpalette(flat)
    out = io.BytesIO()
    image.save(out, "GIF", optimize=False)
    return out.getvalue()


def overlay_picture(county_layer, state_edges):
    pixels = np.zeros((SURFACE_H, SURFACE_W), np.uint8)
    pixels[county_layer.lines] = 1
    pixels[thicken(line_mask(state_edges))] = 2
    return pixels


def background_picture(county_layer, state):
    own = np.zeros(county_layer.label.max() + 1, np.uint8)
    for u in county_layer.names:
        for n in county_layer.members[u]:
            own[n] = 1 if u[:2] == state else 2
    return own[county_layer.label]


# ---------------------------------------------------------------- points


def lat_text(lat):
    text = "%.3f" % lat
    if len(text) != 6:
        raise SystemExit("latitude %r does not fit six columns" % lat)
    return text


def lon_text(lon):
    for places in (4, 3, 2):
        text = "%.*f" % (places, lon)
        if len(text) <= 8:
            return text.rjust(8)
    raise SystemExit("longitude %r does not fit eight columns" % lon)


def county_point(layer, ugc):
    """The point of a county for counties.txt, as the two column texts."""
    box = layer.box
    area = layer.outlines[ugc]
    mine = layer.mine[ugc]
    surface = layer.surface_outline(ugc)
    largest = max(surface.geoms, key=lambda p: (p.area, p.bounds))
    pole = polylabel(largest, tolerance=0.25)
    candidates = [box.lonlat(pole.x, pole.y)]
    # Then the area's own grey pixels nearest the pole, those with all four
    # neighbours grey first.
    ys, xs = np.nonzero(layer.grey & mine[layer.owner])
    if len(xs):
        inner = np.array([all(0 <= qx < SURFACE_W and 0 <= qy < SURFACE_H and layer.grey[qy, qx]
                              and mine[layer.owner[qy, qx]]
                              for qx, qy in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)))
                          for x, y in zip(xs.tolist(), ys.tolist())])
        d = (xs - pole.x) ** 2 + (ys - pole.y) ** 2
        order = np.lexsort((xs, ys, d, ~inner))
        for n in order[:400].tolist():
            candidates.append(box.lonlat(float(xs[n]), float(ys[n])))
    for lon, lat in candidates:
        texts = (lat_text(lat), lon_text(lon))
        plon, plat = name_point(*texts)
        if not area.contains(Point(plon, plat)):
            continue
        x, y = box.pixel(plon, plat)
        if layer.belongs(ugc, x, y):
            return texts
    # Too small to keep a grey pixel of its own: the pole, whose pixel gets opened.
    lon, lat = candidates[0]
    return lat_text(lat), lon_text(lon)


def county_line(state, texts, name):
    return "%-3s%s %s %-30s" % (state, texts[0], texts[1], name[:30])


def parse_county_line(line):
    """The fields of a counties.txt line as the map reads them."""
    return line[0:3].strip(), float(line[3:9]), float(line[10:18]), line[19:].strip()


def ascii_name(text):
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c))
    if not text.isascii():
        raise SystemExit("no ASCII form of %r" % text)
    return text


# ---------------------------------------------------------------- cities


def label_boxes(box, name, lat, lon):  # lat, lon as texts
    """The dot and the label of a place, as pixel rectangles (x0, y0, x1, y1).
    The label is centred on (x + 2, y + 3); its box reaches from above that
    point to a full line below it, whichever way the text hangs."""
    x, y = box.pixel(*name_point(lat, lon))
    half = CHAR_WIDTH * len(name) / 2
    dot = (x - 3, y - 3, x + 3, y + 3)
    label = (x + 2 - half, y + 3 - LABEL_HEIGHT / 2, x + 2 + half, y + 3 + LABEL_HEIGHT)
    return dot, label


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def in_box(box, lat, lon):  # lat, lon as texts
    """Whether the map draws a name at the point: strictly inside the box."""
    x, y = name_point(lat, lon)
    return box.left < x < box.left + box.width and box.top < -y < box.top + box.height


def build_cities(src, boxes):
    """The largest places of each state, in order of population across all
    states. A place is kept when its dot and label stay inside the visible
    part of its state's map and clear of those of the places kept before:
    on its state's map of all those the map also draws (its neighbours'
    places too), on a neighbour's map of the neighbour's own places."""
    rows = []
    for state in sorted(boxes):
        own = sorted((r for r in src.cities if r["state"] == state),
                     key=lambda r: (-int(r["pop_2010"]), r["name"]))
        rows.extend(own[:CITY_CANDIDATES])
    rows.sort(key=lambda r: (-int(r["pop_2010"]), r["state"], r["name"]))
    kept = []
    count = defaultdict(int)
    x0, y0, x1, y1 = VISIBLE
    for row in rows:
        state = row["state"]
        if count[state] == CITIES_PER_STATE:
            continue
        name = ascii_name(row["name"])
        if "," in name or not name.strip():
            continue
        rects = label_boxes(boxes[state], name, row["lat"], row["lon"])
        if not all(x0 <= r[0] and r[2] <= x1 and y0 <= r[1] and r[3] <= y1 for r in rects):
            continue
        clash = False
        for code, box in sorted(boxes.items()):
            if not in_box(box, row["lat"], row["lon"]):
                continue
            rects = label_boxes(box, name, row["lat"], row["lon"])
            if any(state == code or other[1] == code
                   for other in kept if in_box(box, other[3], other[4])
                   and any(overlap(a, b) for a in rects
                           for b in label_boxes(box, other[0], other[3], other[4]))):
                clash = True
                break
        if clash:
            continue
        kept.append((name, state, int(row["pop_2010"]), row["lat"], row["lon"]))
        count[state] += 1
    kept.sort(key=lambda c: (c[1], -c[2], c[0]))
    return ["%s,%s,%d,%s,%s" % c for c in kept]


def check_cities(lines, boxes):
    """Five fields, numbers where the map reads them; on each state's map the
    labels of the state's places run into no other label the map draws."""
    places = []
    for line in lines:
        fields = line.split(",")
        if len(fields) != 5 or not line.isascii() or not fields[0].strip():
            raise SystemExit("cities.txt: bad line %r" % line)
        try:
            int(fields[2])
            float(fields[3])
            float(fields[4])
        except ValueError:
            raise SystemExit("cities.txt: not a number in %r" % line)
        if fields[1] not in boxes or not in_box(boxes[fields[1]], fields[3], fields[4]):
            raise SystemExit("cities.txt: misplaced %r" % line)
        places.append(fields)
    for state, box in sorted(boxes.items()):
        drawn = [(f, label_boxes(box, f[0], f[3], f[4])) for f in places if in_box(box, f[3], f[4])]
        for i, (f, rects) in enumerate(drawn):
            for g, other in drawn[i + 1:]:
                if state in (f[1], g[1]) and any(overlap(a, b) for a in rects for b in other):
                    raise SystemExit("cities.txt: %s and %s run into each other on the map of %s"
                                     % (f[0], g[0], state))


# ---------------------------------------------------------------- building


def state_outlines(src):
    by_state = defaultdict(list)
    for ugc in sorted(src.counties):
        by_state[ugc[:2]].append(src.counties[ugc])
    return {s: polygonal(unary_union(g)) for s, g in sorted(by_state.items())}


def check_box(box, outline):
    """The state's own outline maps inside the visible part, with a margin."""
    xs, ys = [], []
    for rings in box.rings(outline):
        for ring in rings:
            xs.append(ring[:, 0])
            ys.append(ring[:, 1])
    xs, ys = np.concatenate(xs), np.concatenate(ys)
    x0, y0, x1, y1 = VISIBLE
    m = MARGIN_CHECK
    if xs.min() < x0 + m or xs.max() > x1 - m or ys.min() < y0 + m or ys.max() > y1 - m:
        raise SystemExit("%s: outline maps to %.1f..%.1f x %.1f..%.1f, outside the visible part"
                         % (box.state, xs.min(), xs.max(), ys.min(), ys.max()))
    return xs.min() - x0, x1 - xs.max(), ys.min() - y0, y1 - ys.max()


def visible(x, y):
    x0, y0, x1, y1 = VISIBLE
    return x0 <= x <= x1 and y0 <= y <= y1


class Build:
    def __init__(self, source):
        self.src = Sources(source)
        self.zones, self.zone_method, self.zone_atoms = build_zones(self.src)
        self.county_atoms = [(self.src.counties[u], (u,)) for u in sorted(self.src.counties)]
        self.states = state_outlines(self.src)
        self.boxes = {s: make_box(s, self.states[s]) for s in STATES}
        self.margins = {s: check_box(self.boxes[s], self.states[s]) for s in STATES}
        self.county_names = sorted(self.src.counties)
        self.zone_names = sorted(self.zones)
        self.state_names = sorted(self.states)
        self.layers = {}
        self.points = {}  # county -> (lat text, lon text)
        self.county_lines = []
        self.regions = []
        self.zone_exceptions = []
        self.neighbour_misses = []
        self.centre_misses = []
        self.opened = {"county": 0, "zone": 0}

    def own_counties(self, state):
        return sorted(u for u, r in self.src.county_rows.items() if r["state"] == state)

    def own_zones(self, state):
        return sorted(u for u, r in self.src.zone_rows.items() if r["state"] == state and u in self.zones)

    def run(self):
        for state in STATES:
            box = self.boxes[state]
            self.layers[state] = (Layer(box, self.src.counties, self.county_atoms),
                                  Layer(box, self.zones, self.zone_atoms))
        # The points of counties.txt, each on its own state's picture.
        for state in STATES:
            county_layer = self.layers[state][0]
            for ugc in self.own_counties(state):
                self.points[ugc] = county_point(county_layer, ugc)
        # Open the seed pixels: counties.txt points on the county pictures
        # first, then county centres there and zone centres on the zone
        # pictures, those inside their areas before those just outside.
        points = [(u,) + name_point(lat, lon) for u, (lat, lon) in sorted(self.points.items())]
        county_centres = [(u,) + record_point(r["lat"], r["lon"])
                          for u, r in sorted(self.src.county_rows.items()) if u in self.src.counties]
        zone_centres = [(u,) + record_point(r["lat"], r["lon"])
                        for u, r in sorted(self.src.zone_rows.items()) if u in self.zones]
        for state in STATES:
            county_layer, zone_layer = self.layers[state]
            for ugc, lon, lat in points:
                if ugc in county_layer.mine and visible(*county_layer.box.pixel(lon, lat)):
                    if county_layer.open(ugc, lon, lat, steal=True):
                        self.opened["county"] += 1
                    county_layer.keep(lon, lat)
            for layer, kind, seeds in ((county_layer, "county", county_centres),
                                       (zone_layer, "zone", zone_centres)):
                near = []
                for ugc, lon, lat in seeds:
                    if ugc not in layer.mine or not visible(*layer.box.pixel(lon, lat)):
                        continue
                    off = layer.reach(ugc, lon, lat)
                    if off == 0:
                        if layer.open(ugc, lon, lat, steal=True):
                            self.opened[kind] += 1
                    elif off <= FILL_REACH:
                        near.append((ugc, lon, lat))
                for ugc, lon, lat in near:
                    if layer.open(ugc, lon, lat):
                        self.opened[kind] += 1
        for state in STATES:
            self.check_state(state)

    def check_state(self, state):
        county_layer, zone_layer = self.layers[state]
        box = self.boxes[state]
        rows = []
        for ugc in self.own_counties(state):
            lat, lon = self.points[ugc]
            row = self.src.county_rows[ugc]
            line = county_line(state, (lat, lon), row["name"])
            _, plat, plon, _ = parse_county_line(line)
            plon = single(plon)
            x, y = box.pixel(plon, plat)
            if not visible(x, y):
                raise SystemExit("%s: point of %s off the visible map" % (state, ugc))
            if not county_layer.outlines[ugc].contains(Point(plon, plat)):
                raise SystemExit("%s: point of %s outside the county" % (state, ugc))
            found = county_layer.fill(ugc, x, y)
            if found is None or not county_layer.belongs(ugc, x, y):
                raise SystemExit("%s: point of %s on black or another county" % (state, ugc))
            count, bbox, far = found
            if far:
                raise SystemExit("%s: the fill of %s reaches %d pixels outside it" % (state, ugc, far))
            self.county_lines.append((state, row["name"], ugc, line))
            rows.append("%s,%s,%d,%d,%d,%d,%d,%d,%d" % ((state, ugc, x, y, count) + tuple(bbox)))
        # Counties of other states on this map (the map draws those inside the box).
        for ugc in sorted(self.points):
            if ugc[:2] == state or ugc not in county_layer.mine:
                continue
            lon, lat = name_point(*self.points[ugc])
            x, y = box.pixel(lon, lat)
            if not visible(x, y):
                continue
            found = county_layer.fill(ugc, x, y)
            if found is None or found[2] or not county_layer.belongs(ugc, x, y):
                self.neighbour_misses.append((state, ugc))
        # County centres, where the data file's county records seed their fills.
        for ugc in self.own_counties(state):
            r = self.src.county_rows[ugc]
            lon, lat = record_point(r["lat"], r["lon"])
            x, y = box.pixel(lon, lat)
            found = county_layer.fill(ugc, x, y) if visible(x, y) else None
            if found is None or found[2] or not county_layer.belongs(ugc, x, y):
                self.centre_misses.append(ugc)
        for ugc in self.own_zones(state):
            r = self.src.zone_rows[ugc]
            lon, lat = record_point(r["lat"], r["lon"])
            x, y = box.pixel(lon, lat)
            if not visible(x, y):
                self.zone_exceptions.append((ugc, "centre off the visible map"))
                continue
            found = zone_layer.fill(ugc, x, y)
            off = zone_layer.reach(ugc, lon, lat)
            if off > FILL_REACH:
                where = "on black" if found is None else "in another area"
                self.zone_exceptions.append((ugc, "centre %.1f pixels outside the zone, %s" % (off, where)))
                continue
            if found is None:
                self.zone_exceptions.append((ugc, "centre on black"))
                continue
            if not zone_layer.belongs(ugc, x, y):
                self.zone_exceptions.append(
                    (ugc, "centre %.1f pixels outside the zone, in another area" % off))
                continue
            count, bbox, far = found
            if far:
                self.zone_exceptions.append((ugc, "fill reaches %d pixels outside the zone" % far))
                continue
            rows.append("%s,%s,%d,%d,%d,%d,%d,%d,%d" % ((state, ugc, x, y, count) + tuple(bbox)))
        self.regions.extend(rows)

    # -------------------------------------------------------- outputs

    def mapborders(self):
        return [self.boxes[s].line() for s in sorted(STATES)]

    def counties_txt(self):
        return [line for _, _, _, line in sorted(self.county_lines)]

    def state_edges(self, state):
        box = self.boxes[state]
        west, south, east, north = box.bounds(pad=2)
        edges = []
        for s in self.state_names:
            b = self.states[s].bounds
            if b[0] > east or b[2] < west or b[1] > north or b[3] < south:
                continue
            edges.append(ring_edges(box.rings(self.states[s])))
        return np.concatenate(edges)

    def pictures(self, state):
        county_layer, zone_layer = self.layers[state]
        return {
            "background": (background_picture(county_layer, state), BACKGROUND_PALETTE),
            "zone": (zone_layer.picture(), MASK_PALETTE),
            "county": (county_layer.picture(), MASK_PALETTE),
            "overlay": (overlay_picture(county_layer, self.state_edges(state)), OVERLAY_PALETTE),
        }

    def maps_zip(self):
        entries = {}
        for state in STATES:
            for kind, (pixels, palette) in self.pictures(state).items():
                entries["%s_%s.gif" % (state, kind)] = gif_bytes(pixels, palette)
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w") as z:
            for name in sorted(entries):
                # GIF is compressed already: the pictures are stored as they are.
                info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_STORED
                info.create_system = 0
                info.external_attr = 0
                z.writestr(info, entries[name])
        return out.getvalue()

    def method_summary(self):
        """Zone build methods for the zones of the map's states."""
        counts = defaultdict(list)
        for zone in self.zone_names:
            if zone[:2] in STATES:
                counts[self.zone_method[zone]].append(zone)
        return counts


def check_maps(data):
    """Four 587 x 539 GIF pictures per state; the zone and county pictures
    hold only key grey and black; the overlay keeps key grey."""
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        names = sorted(z.namelist())
        expected = sorted("%s_%s.gif" % (s, k) for s in STATES
                          for k in ("background", "zone", "county", "overlay"))
        if names != expected:
            raise SystemExit("maps.zip: entries %s" % sorted(set(names) ^ set(expected))[:8])
        for name in names:
            image = Image.open(io.BytesIO(z.read(name)))
            if image.format != "GIF" or image.size != (SURFACE_W, SURFACE_H) or image.mode != "P":
                raise SystemExit("maps.zip: %s is %s %s %s" % (name, image.format, image.size, image.mode))
            colours = {c for _, c in image.convert("RGB").getcolors(1 << 16)}
            if name.endswith(("_zone.gif", "_county.gif")):
                if colours != {KEY_GREY, BLACK}:
                    raise SystemExit("maps.zip: %s holds %s" % (name, sorted(colours)))
            elif name.endswith("_overlay.gif"):
                if KEY_GREY not in colours or not colours <= set(OVERLAY_PALETTE):
                    raise SystemExit("maps.zip: %s holds %s" % (name, sorted(colours)))
            elif KEY_GREY in colours:
                raise SystemExit("maps.zip: %s uses the key grey" % name)
    return len(names)


def check_mapborders(lines, states, boxes):
    """The 49 states, each line read back gives the box everything was drawn
    with, and each state's outline maps inside the visible part."""
    codes = [line.split(",")[0] for line in lines]
    if codes != sorted(STATES):
        raise SystemExit("mapborders.ini: states %s" % codes)
    for line in lines:
        fields = line.split(",")
        if len(fields) != 5 or not line.isascii():
            raise SystemExit("mapborders.ini: bad line %r" % line)
        box = Box(fields[0], *(float(f) for f in fields[1:]))
        drawn = boxes[fields[0]]
        if (box.left, box.top, box.height, box.width) != (drawn.left, drawn.top, drawn.height, drawn.width):
            raise SystemExit("mapborders.ini: %r reads back as another box" % line)
        if box.width <= 0 or box.height <= 0:
            raise SystemExit("mapborders.ini: bad line %r" % line)
        check_box(box, states[fields[0]])


def compress_ugcs(ugcs):
    """UGCs written as ranges: AZZ001>018."""
    out = []
    for ugc in sorted(ugcs):
        n = int(ugc[3:])
        if out and out[-1][0] == ugc[:3] and out[-1][2] == n - 1:
            out[-1][2] = n
        else:
            out.append([ugc[:3], n, n])
    return ["%s%03d" % (p, a) if a == b else "%s%03d>%03d" % (p, a, b) for p, a, b in out]


def layers_picture(build, state, path):
    """The four pictures of a state side by side, each with its name above."""
    pictures = build.pictures(state)
    caption = 16
    sheet = Image.new("RGB", (4 * SURFACE_W, SURFACE_H + caption), (255, 255, 255))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.load_default()
    for n, kind in enumerate(("background", "zone", "county", "overlay")):
        pixels, palette = pictures[kind]
        image = Image.open(io.BytesIO(gif_bytes(pixels, palette))).convert("RGB")
        sheet.paste(image, (n * SURFACE_W, caption))
        draw.text((n * SURFACE_W + 4, 2), "%s_%s.gif" % (state, kind), fill=(0, 0, 0), font=font)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sheet.save(path, "PNG", optimize=True)


def build_all(source, out, fixtures, write_lines, picture=None):
    build = Build(source)
    build.run()

    borders = build.mapborders()
    check_mapborders(borders, build.states, build.boxes)
    counties = build.counties_txt()
    if len(counties) != sum(len(build.own_counties(s)) for s in STATES):
        raise SystemExit("counties.txt: %d lines" % len(counties))
    cities = build_cities(build.src, build.boxes)
    check_cities(cities, build.boxes)
    maps = build.maps_zip()
    pictures = check_maps(maps)
    for line in borders + counties + cities + build.regions:
        if not line.isascii():
            raise SystemExit("not ASCII: %r" % line)

    write_lines(os.path.join(out, "mapborders.ini"), borders)
    write_lines(os.path.join(out, "counties.txt"), counties)
    write_lines(os.path.join(out, "cities.txt"), cities)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "maps.zip"), "wb") as f:
        f.write(maps)
    write_lines(os.path.join(fixtures, "regions.csv"), build.regions)
    exceptions = sorted(set(build.zone_exceptions))
    write_lines(os.path.join(fixtures, "zone_exceptions.txt"),
                ["%s %s" % e for e in exceptions])
    if picture:
        layers_picture(build, picture[0], picture[1])

    methods = build.method_summary()
    print("maps: %d pictures of %d states; %d counties, %d cities; smallest margin %.1f px" % (
        pictures, len(STATES), len(counties), len(cities),
        min(min(m) for m in build.margins.values())))
    print("zones of the map's states: %d of whole counties, %d by fire-zone outline, "
          "%d as their counties less outlined zones" % (
              len(methods["counties"]), len(methods["fire"]), len(methods["rest"])))
    print("zones as their counties less outlined zones: %s" % " ".join(compress_ugcs(methods["rest"])))
    print("seed pixels opened: %d on county pictures, %d on zone pictures" % (
        build.opened["county"], build.opened["zone"]))
    print("regions: %d lines; zone exceptions: %d; neighbours' county points off their area: %d; "
          "county centres off their area: %d %s" % (
              len(build.regions), len(exceptions), len(build.neighbour_misses),
              len(build.centre_misses), " ".join(build.centre_misses)))
    return build
