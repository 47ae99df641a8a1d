#!/usr/bin/env python3
"""Builds the shipped data files in data/ from the public NWS tables.

    tools/gen_data.py [--source DIR] [--out DIR]

DIR defaults: --source public-data/ of the repository, --out data/ of the
repository. Writes counties.ini, zones.ini, galecrest.ini, EMWIN.ini,
Abbreviations.txt and Audio/warning.wav (the tone needs sox; without it the
existing file is kept). Same input, same bytes: everything is sorted and
nothing depends on the clock. Text files are ASCII with CR LF line ends, as
the program's other INI-style files.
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
    ["SWODY1US", "DY1ONEUS"],              # SPC Day 1 Outlook
    ["SWODY2US", "DY2TWOUS"],              # SPC Day 2 Outlook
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

# The product browser's tree (EMWIN.ini): its regions in order, text and key.
EMWIN_REGIONS = [
    ("National Products", "US"), ("Alabama", "AL"), ("Alaska", "AK"),
    ("Arizona", "AZ"), ("Arkansas", "AR"), ("California", "CA"),
    ("Canada", "CN"), ("Colorado", "CO"), ("Connecticut", "CT"),
    ("Delaware", "DE"), ("Florida", "FL"), ("Georgia", "GA"), ("Hawaii", "HI"),
    ("Idaho", "ID"), ("Illinois", "IL"), ("Indiana", "IN"), ("Iowa", "IA"),
    ("Kansas", "KS"), ("Kentucky", "KY"), ("Louisiana", "LA"), ("Maine", "ME"),
    ("Maryland", "MD"), ("Massachusetts", "MA"), ("Michigan", "MI"),
    ("Minnesota", "MN"), ("Mississippi", "MS"), ("Missouri", "MO"),
    ("Montana", "MT"), ("Nebraska", "NE"), ("Nevada", "NV"),
    ("New Hampshire", "NH"), ("New Jersey", "NJ"), ("New Mexico", "NM"),
    ("New York", "NY"), ("North Carolina", "NC"), ("North Dakota", "ND"),
    ("Ohio", "OH"), ("Oklahoma", "OK"), ("Oregon", "OR"), ("Pennsylvania", "PA"),
    ("Puerto Rico/US Virgin Islands", "PR"), ("Rhode Island", "RI"),
    ("South Carolina", "SC"), ("South Dakota", "SD"), ("Tennessee", "TN"),
    ("Texas", "TX"), ("Utah", "UT"), ("Vermont", "VT"), ("Virginia", "VA"),
    ("Washington", "WA"), ("West Virginia", "WV"), ("Wisconsin", "WI"),
    ("Wyoming", "WY"),
]

OBS, FCST, DISC = "Observations", "Forecasts", "Discussions/Summaries/Outlooks"
AVN, SPACE = "Aviation", "Space Weather"
FIRE, MARINE, CLIMATE, HYDRO = "Fire Weather", "Marine", "Climate Data", "Hydromet/River Data"
TROPICAL, MISC, GRAPHICS = "Tropical Weather", "Miscellaneous", "Graphics"

# The categories under a region, by the region's set; a key of none of the
# named sets is inland.
NATIONAL_CATEGORIES = [GRAPHICS, OBS, FCST, DISC, AVN, SPACE, MARINE, MISC]
COASTAL_CATEGORIES = [OBS, FCST, FIRE, MARINE, CLIMATE, HYDRO, MISC]
HAWAII_CATEGORIES = [OBS, FCST, CLIMATE, TROPICAL, MARINE, MISC]
CANADA_CATEGORIES = [OBS, FCST, MARINE]
INLAND_CATEGORIES = [OBS, FCST, FIRE, CLIMATE, HYDRO, MISC]
COASTAL_KEYS = {
    "AK", "AL", "CA", "CT", "DE", "FL", "GA", "IL", "IN", "LA", "ME", "MD",
    "MA", "MI", "MN", "MS", "NH", "NJ", "NY", "NC", "OH", "OR", "PA", "PR",
    "RI", "SC", "TX", "VA", "WA", "WI",
}

# A product's category where its region lacks it, asked again until one fits.
CATEGORY_FALLBACK = {
    DISC: FCST, AVN: FCST, FIRE: FCST, TROPICAL: FCST, CLIMATE: OBS,
    HYDRO: MISC, SPACE: MISC, MISC: FCST,
}

# NWS product categories (the first three letters of an AWIPS identifier)
# that EMWIN.ini lists: product name and browser category. Entries of one
# originator are shown in this order.
PRODUCT_KINDS = {
    "RWR": ("Regional Weather Roundup", OBS),
    "RTP": ("Regional Temperature and Precipitation Table", OBS),
    "LSR": ("Local Storm Report", OBS),
    "OSO": ("Other Surface Observations", OBS),
    "STA": ("Severe Storm Reports", OBS),
    "TPT": ("Temperature and Precipitation Table", OBS),
    "ZFP": ("Zone Forecast Product", FCST),
    "AFD": ("Area Forecast Discussion", FCST),
    "AFM": ("Area Forecast Matrices", FCST),
    "PFM": ("Point Forecast Matrices", FCST),
    "SFT": ("Tabular State Forecast", FCST),
    "NOW": ("Short Term Forecast", FCST),
    "HWO": ("Hazardous Weather Outlook", FCST),
    "SAG": ("Snow Avalanche Guidance", FCST),
    "TCP": ("Tropical Cyclone Public Advisory", FCST),
    "TAS": ("Tropical Cyclone Public Advisory in Spanish", FCST),
    "TCM": ("Tropical Cyclone Forecast/Advisory", FCST),
    "TCU": ("Tropical Cyclone Update", FCST),
    "TUS": ("Tropical Cyclone Update in Spanish", FCST),
    "PWS": ("Tropical Cyclone Wind Speed Probabilities", FCST),
    "COD": ("Coded Surface Frontal Positions", FCST),
    "SWO": ("Severe Storm Outlook", DISC),
    "PTS": ("Probabilistic Outlook Points", DISC),
    "FWD": ("Fire Weather Outlook", DISC),
    "PFW": ("Fire Weather Outlook Points", DISC),
    "PRE": ("Extended Forecast Discussion", DISC),
    "QPF": ("Quantitative Precipitation Forecast Discussion", DISC),
    "SCC": ("Storm Summary", DISC),
    "SPE": ("Satellite Precipitation Estimates", DISC),
    "TWO": ("Tropical Weather Outlook", DISC),
    "TWD": ("Tropical Weather Discussion", DISC),
    "TWS": ("Tropical Weather Summary", DISC),
    "TCD": ("Tropical Cyclone Discussion", DISC),
    "TCS": ("Satellite Tropical Cyclone Summary", DISC),
    "TCA": ("Aviation Tropical Cyclone Advisory", AVN),
    "RFR": ("Aviation Route Forecast", AVN),
    "FWF": ("Fire Weather Planning Forecast", FIRE),
    "RFW": ("Red Flag Warning", FIRE),
    "FWM": ("Miscellaneous Fire Weather Product", FIRE),
    "STQ": ("Spot Forecast Request", FIRE),
    "CWF": ("Coastal Waters Forecast", MARINE),
    "OFF": ("Offshore Forecast", MARINE),
    "SRF": ("Surf Zone Forecast", MARINE),
    "NSH": ("Nearshore Marine Forecast", MARINE),
    "GLF": ("Open Lakes Forecast", MARINE),
    "MWW": ("Marine Weather Message", MARINE),
    "SMW": ("Special Marine Warning", MARINE),
    "MWS": ("Marine Weather Statement", MARINE),
    "CFW": ("Coastal Hazard Message", MARINE),
    "HSF": ("High Seas Forecast", MARINE),
    "MIM": ("Marine Weather Discussion", MARINE),
    "MFM": ("Marine Forecast Matrices", MARINE),
    "ICE": ("Sea Ice Forecast", MARINE),
    "OMR": ("Other Marine Reports", MARINE),
    "CLI": ("Daily Climate Report", CLIMATE),
    "CLM": ("Monthly Climate Report", CLIMATE),
    "RER": ("Record Event Report", CLIMATE),
    "CF6": ("Preliminary Monthly Climate Data", CLIMATE),
    "FFA": ("Flood Watch", HYDRO),
    "FFW": ("Flash Flood Warning", HYDRO),
    "FFS": ("Flash Flood Statement", HYDRO),
    "FLW": ("Flood Warning", HYDRO),
    "FLS": ("Flood Statement", HYDRO),
    "ESF": ("Hydrologic Outlook", HYDRO),
    "RVS": ("Hydrologic Statement", HYDRO),
    "RVA": ("River Summary", HYDRO),
    "HYD": ("Daily Hydrometeorological Products", HYDRO),
    "ESG": ("Extended Streamflow Guidance", HYDRO),
    "ESP": ("Extended Streamflow Prediction", HYDRO),
    "RR7": ("Hydrometeorological Data Report", HYDRO),
    "TOR": ("Tornado Warning", MISC),
    "SVR": ("Severe Thunderstorm Warning", MISC),
    "SVS": ("Severe Weather Statement", MISC),
    "WCN": ("Watch County Notification", MISC),
    "WSW": ("Winter Weather Message", MISC),
    "NPW": ("Non-Precipitation Weather Message", MISC),
    "SPS": ("Special Weather Statement", MISC),
    "HLS": ("Hurricane Local Statement", MISC),
    "PNS": ("Public Information Statement", MISC),
    "CEM": ("Civil Emergency Message", MISC),
    "ADR": ("Administrative Message", MISC),
    "WWP": ("Watch Probabilities", MISC),
    "DSA": ("Special Tropical Disturbance Statement", MISC),
    "REP": ("Reconnaissance Plan of the Day", MISC),
    "SAT": ("Satellite Ephemeris Data", MISC),
    "TSU": ("Tsunami Warnings, Watches and Advisories", MISC),
    "TIB": ("Tsunami Information Statement", MISC),
    "TST": ("Test Message", MISC),
}
# Products about tropical cyclones: a region with a tropical category keeps
# them there. Those sent per storm carry the basin and storm number of the
# WMO heading (AT1: the Atlantic's first storm).
TROPICAL_KINDS = {"TWO", "TWD", "TWS", "TCP", "TAS", "TCM", "TCD", "TCU", "TUS", "PWS", "TCA", "TCS", "HLS", "DSA"}
STORM_KINDS = {"TCP", "TAS", "TCM", "TCD", "TCU", "TUS", "PWS", "TCA", "TCS"}
# Catalogue rows without a category: named by the WMO data type (TT).
WMO_TYPES = {
    "SA": ("Surface Observations", OBS),
    "SM": ("Synoptic Surface Observations", OBS),
    "SN": ("Synoptic Surface Observations", OBS),
    "SO": ("Oceanographic Observations", MARINE),
    "UR": ("Aircraft Reconnaissance Observations", OBS),
    "FP": ("Public Forecast", FCST),
    "FX": ("Forecast Discussion", DISC),
    "FB": ("Winds and Temperatures Aloft Forecast", AVN),
    "FT": ("Terminal Aerodrome Forecasts", AVN),
    "FV": ("Volcanic Ash Advisory", AVN),
    "NO": ("Administrative Notice", MISC),
    "WF": ("Tornado Warning", MISC),
    "WO": ("Special Weather Statement", MISC),
    "WT": ("Tropical Cyclone Warning", MISC),
    "WU": ("Severe Thunderstorm Warning", MISC),
    "WW": ("Weather Warnings and Summaries", MISC),
}
# WMO heading areas (A1A2) named in descriptions.
WMO_AREAS = {
    "NT": "Atlantic", "CA": "Caribbean", "PZ": "East Pacific", "PA": "Pacific",
    "PN": "North Pacific", "PS": "South Pacific", "PQ": "West Pacific",
    "NA": "North America", "SA": "South America", "AK": "Alaska", "HW": "Hawaii",
    "GM": "Guam", "ZS": "American Samoa",
}
# The storm basins of the same areas, with the basin's code in storm numbers.
STORM_BASINS = {
    "NT": ("Atlantic", "AT"), "CA": ("Atlantic", "AT"), "PZ": ("East Pacific", "EP"),
    "PA": ("Central Pacific", "CP"), "PN": ("North Pacific", "NP"),
    "PS": ("South Pacific", "SP"), "PQ": ("West Pacific", "WP"),
}

# The national centres whose catalogue rows with the state "US" are the
# national products, in their order within a category, with their short names.
NATIONAL_CENTRES = {
    "KWNS": "SPC", "KNHC": "NHC", "KWNH": "WPC", "KWNM": "OPC", "KNES": "NESDIS",
    "KWNP": "SWPC", "KWBC": "NWS", "PAAQ": "NTWC", "PHEB": "PTWC",
}
# National products whose category name says too little.
NATIONAL_TITLES = {
    "SWODY1US": "Day 1 Convective Outlook",
    "SWODY2US": "Day 2 Convective Outlook",
    "SWODY3US": "Day 3 Convective Outlook",
    "SWOD48US": "Day 4-8 Convective Outlook",
    "SWOWKCUS": "Mesoscale Discussion",
    "PTSD48US": "Day 4-8 Convective Outlook Points",
    "FWDDY1US": "Day 1 Fire Weather Outlook",
    "FWDDY2US": "Day 2 Fire Weather Outlook",
    "FWDD38US": "Day 3-8 Fire Weather Outlook",
    "PFWF38US": "Day 3-8 Fire Weather Outlook Points",
    "NWXHSDUS": "Winter Weather Discussion",
    "NWXQP2US": "Excessive Rainfall Discussion",
    "NWXQPFUS": "Quantitative Precipitation Forecast Discussion",
    "NWXPREUS": "Extended Forecast Discussion",
    "MIMATNUS": "Marine Weather Discussion, Atlantic",
    "MIMPACUS": "Marine Weather Discussion, Pacific",
    "SAHOURLY": "Hourly Surface Observations",
}
# National products whose EMWIN name does not end in "US": the catalogue row
# (originator, WMO heading) that stands for each.
NATIONAL_OTHER_NAMES = {
    "SAHOURLY": ("KWBC", "SAUS80"),
}
# Other originators of state rows of the catalogue than forecast offices.
CENTRE_NAMES = {
    "KNHC": "National Hurricane Center", "KWNH": "Weather Prediction Center",
    "KWBC": "National Weather Service", "KALR": "Southeast River Forecast Center",
    "KORN": "Lower Mississippi River Forecast Center",
    "KKRF": "Missouri Basin River Forecast Center",
}

# The products listed for each forecast office, in order, and the offices
# that send them: all, those with coastal or Great Lakes waters (marine),
# with ocean coastal waters (coast), the same outside Alaska (surf), with
# offshore zones (offshore).
OFFICE_KINDS = [
    ("RWR", "all"), ("RTP", "all"), ("LSR", "all"),
    ("ZFP", "all"), ("AFD", "all"), ("AFM", "all"), ("PFM", "all"),
    ("SFT", "all"), ("NOW", "all"), ("HWO", "all"),
    ("FWF", "all"), ("RFW", "all"), ("FWM", "all"),
    ("CWF", "coast"), ("OFF", "offshore"), ("SRF", "surf"), ("MWW", "marine"),
    ("SMW", "marine"), ("MWS", "marine"), ("CFW", "marine"),
    ("CLI", "all"), ("CLM", "all"), ("RER", "all"),
    ("FFA", "all"), ("FFW", "all"), ("FFS", "all"), ("FLW", "all"),
    ("FLS", "all"), ("ESF", "all"), ("RVS", "all"), ("RVA", "all"), ("HYD", "all"),
    ("TOR", "all"), ("SVR", "all"), ("SVS", "all"), ("WCN", "all"),
    ("WSW", "all"), ("NPW", "all"), ("SPS", "all"), ("HLS", "surf"),
    ("PNS", "all"), ("CEM", "all"), ("ADR", "all"),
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
        self.emwin_offices = read_csv(os.path.join(geo, "emwin_wfo_state.csv"))
        self.emwin_state = {r["wfo"]: r["suffix"] for r in self.emwin_offices}
        self.offices = {r["wfo"]: r for r in read_csv(os.path.join(geo, "wfo.csv"))}
        self.offshore = read_csv(os.path.join(geo, "offshore_zones.csv"))
        with open(os.path.join(geo, "zone_county.txt"), encoding="ascii") as f:
            self.correlation = [line.strip().split("|") for line in f if line.strip()]
        with open(os.path.join(geo, "counties_simplified.geojson"), encoding="utf-8") as f:
            self.outlines = json.load(f)["features"]
        catalogue = read_csv(os.path.join(root, "emwin", "nws_emwin_catalog_awds.csv"))
        self.emwin_names = {r["emwin_filename"].split(".")[0] for r in catalogue}
        self.emwin_catalogue = catalogue
        with open(os.path.join(root, "emwin", "docs", "emwin_image_text_capture_catalog_1.3k.md"), encoding="utf-8") as f:
            self.emwin_pictures = f.read()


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


def emwin_categories(key):
    if key == "US":
        return NATIONAL_CATEGORIES
    if key == "HI":
        return HAWAII_CATEGORIES
    if key == "CN":
        return CANADA_CATEGORIES
    return COASTAL_CATEGORIES if key in COASTAL_KEYS else INLAND_CATEGORIES


def emwin_category(kind, category, categories):
    """The category of a region's set that takes a product of this kind."""
    if kind in TROPICAL_KINDS and TROPICAL in categories:
        return TROPICAL
    while category not in categories:
        if category not in CATEGORY_FALLBACK:
            raise SystemExit("EMWIN.ini: no category for %s among %s" % (kind, categories))
        category = CATEGORY_FALLBACK[category]
    return category


def emwin_offices(src):
    """The forecast offices of the tree: EMWIN state, place as descriptions
    name it, station, and the regions that list the office, each with the
    number of its counties the office serves. A state lists every office
    that serves one of its counties, whatever state the office's EMWIN names
    carry (PHI, names in PA: Pennsylvania, New Jersey, Delaware, Maryland);
    the Pacific islands' offices serve no region."""
    keys = {k for _, k in EMWIN_REGIONS} - {"US", "CN"}
    served = defaultdict(lambda: defaultdict(int))
    for r in src.counties:
        if r["state"] in keys:
            for o in set(r["cwa_all"].split()):
                served[o][r["state"]] += 1
    offices = {}
    for r in src.emwin_offices:
        if r["wfo"] not in served:
            continue
        home = src.offices[r["wfo"]]
        offices[r["wfo"]] = {
            "regions": dict(served[r["wfo"]]), "suffix": r["suffix"], "station": r["station_id"],
            "place": clean_name("%s %s" % (home["city"], home["state"])),
        }
    return offices


def picture_title(title):
    """A picture's description: its catalogue title, the credit in brackets
    moved to the end as words, NWS and NOAA left out."""
    credits = []

    def credit(m):
        credits.extend(p for p in m.group(1).split("/") if p not in ("NWS", "NOAA"))
        return " "

    text = re.sub(r"\s+", " ", re.sub(r"\s*\[([^]]*)\]\s*", credit, title)).strip()
    return text + " - " + "/".join(credits) if credits else text


def emwin_pictures(text):
    """The GIF and JPG pictures of the image capture catalogue in its order,
    (file name, description); deactivated ones and name patterns left out."""
    out = []
    title = None
    for line in text.splitlines():
        m = re.match(r"### Title-\d+: (.+)$", line)
        if m:
            title = m.group(1).strip()
            continue
        m = re.match(r"\| \*\*GOES-N fn\*\* \| (.+?) \|$", line)
        if not m or title is None:
            continue
        name = m.group(1).strip().upper()
        if "DEACTIVATED" not in title and re.fullmatch(r"[A-Z0-9]{8}\.(GIF|JPG)", name):
            out.append((name, picture_title(title)))
        title = None
    return out


def build_emwin_ini(src):
    """The product browser's catalogue: per region its categories in order,
    per category its entries "code/description"."""
    keys = [k for _, k in EMWIN_REGIONS]
    region_text = {k: t for t, k in EMWIN_REGIONS}
    offices = emwin_offices(src)
    by_station = {o["station"]: wfo for wfo, o in offices.items()}
    office_states = defaultdict(set)
    for r in src.counties:
        for o in r["cwa_all"].split():
            office_states[o].add(r["state"])
    coast = {r["wfo"] for r in src.marine if r["kind"] == "coastal"}
    lakes = {r["wfo"] for r in src.marine if r["kind"] == "great_lakes"}
    sent_by = {
        "all": set(offices), "marine": coast | lakes, "coast": coast,
        "surf": {o for o in coast if o in offices and offices[o]["suffix"] != "AK"},
        "offshore": {r["wfo"] for r in src.offshore},
    }
    kind_order = {k: i for i, k in enumerate(list(PRODUCT_KINDS) + ["TT" + t for t in WMO_TYPES])}
    centre_order = {c: i for i, c in enumerate(NATIONAL_CENTRES)}

    # key -> category -> [(sort key, group label, code, core, heading)]
    entries = {k: defaultdict(list) for k in keys}
    listed = {k: set() for k in keys}

    def add(key, kind, category, sort, group, code, core, heading=None):
        if code in listed[key]:
            return
        listed[key].add(code)
        cat = emwin_category(kind, category, emwin_categories(key))
        entries[key][cat].append((sort, group, code, core, heading))

    def office_group(key, wfo):
        """An office's place among a region's offices: the one serving the
        most of the region's counties first."""
        return (0, -offices[wfo]["regions"][key], wfo), offices[wfo]["place"]

    def lists(key, wfo, category):
        """Whether a region lists an office's product of this category: marine
        products only in a region with a marine category, from an office with
        coastal or Great Lakes waters."""
        return category != MARINE or (MARINE in emwin_categories(key) and wfo in coast | lakes)

    for wfo in sorted(offices):
        o = offices[wfo]
        for key in sorted(o["regions"]):
            for nnn, who in OFFICE_KINDS:
                name, category = PRODUCT_KINDS[nnn]
                if wfo in sent_by[who] and lists(key, wfo, category):
                    group, label = office_group(key, wfo)
                    add(key, nnn, category, (group, kind_order[nnn], ""), label,
                        nnn + wfo + o["suffix"], name)

    for row in src.emwin_catalogue:
        m = re.fullmatch(r"([A-Z0-9]{8})\.TXT", row["emwin_filename"].upper())
        cccc, heading, nnn = row["cccc"], row["ttaaii"], row["nnn"]
        if not m or not cccc:
            continue  # names of 7 characters; headings garbled in the source
        code = m.group(1)
        state = code[6:]
        if code in NATIONAL_OTHER_NAMES:
            if (cccc, heading) != NATIONAL_OTHER_NAMES[code]:
                continue  # the same name sent under other headings
            state = "US"
        wfo = by_station.get(cccc)
        if state == "US":
            if cccc in NATIONAL_CENTRES:
                targets = ["US"]
            elif wfo:
                targets = sorted(offices[wfo]["regions"])  # every region the office serves
            else:
                continue  # foreign, military and Pacific island originators
        elif state in keys:
            targets = [state]
            if state != "CN" and not wfo and cccc not in CENTRE_NAMES:
                continue  # an originator of unknown name (KNMW)
            if state == "CA" and heading[2:4] == "CA":
                continue  # "CA" for the Caribbean, not California
            if wfo and state not in office_states[wfo]:
                continue  # an office's product named for a state it does not serve
        else:
            continue
        targets = [k for k in targets if code not in listed[k]]
        if not targets:
            continue  # one line per code, the first row's
        if nnn:
            if nnn not in PRODUCT_KINDS:
                raise SystemExit("EMWIN.ini: no name for product category %s (%s)" % (nnn, code))
            name, category = PRODUCT_KINDS[nnn]
            order = kind_order[nnn]
        else:
            if heading[:2] not in WMO_TYPES:
                raise SystemExit("EMWIN.ini: no name for data type %s (%s)" % (heading[:2], code))
            name, category = WMO_TYPES[heading[:2]]
            order = kind_order["TT" + heading[:2]]
        for key in targets:
            if wfo and key not in ("US", "CN") and not lists(key, wfo, category):
                continue
            area = WMO_AREAS.get(heading[2:4])
            if area == region_text[key]:
                area = None
            if nnn in STORM_KINDS:
                core = "%s, %s %s%s" % ((name,) + STORM_BASINS[heading[2:4]] + (heading[-1],))
            else:
                core = "%s, %s" % (name, area) if area else name
            if key == "US":
                core = NATIONAL_TITLES.get(code, core)
                add(key, nnn, category, (order, centre_order[cccc], heading), NATIONAL_CENTRES[cccc],
                    code, core, heading)
            elif key == "CN":
                label = NATIONAL_CENTRES.get(cccc, cccc)
                add(key, nnn, category, (cccc, order, heading), label, code, core, heading)
            else:
                if state != "US" and nnn not in STORM_KINDS and code[3:6] != (wfo or cccc[1:]):
                    core += " " + code[3:6]  # the station or area the product is for
                if wfo:
                    group, label = office_group(key, wfo)
                else:
                    label = CENTRE_NAMES.get(cccc, cccc)
                    group = (1, label, cccc)
                add(key, nnn, category, (group, order, heading), label, code, core, heading)

    lines = []
    for text, key in EMWIN_REGIONS:
        lines.append("[%s]" % text)
        for cat in emwin_categories(key):
            lines.append("[%s]" % cat)
            if cat == GRAPHICS:
                lines.extend("%s/%s" % picture for picture in emwin_pictures(src.emwin_pictures))
                continue
            items = sorted(entries[key][cat])
            # Descriptions alike within a category are told apart by the
            # WMO heading.
            count = defaultdict(int)
            for _, label, _, core, _ in items:
                count[(core, label)] += 1
            groups = {sort[0] for sort, *_ in items}
            headed = key not in ("US", "CN") and len(groups) > 1
            last = None
            for sort, label, code, core, heading in items:
                if count[(core, label)] > 1:
                    if heading is None:
                        raise SystemExit("EMWIN.ini: %s and another entry alike in %s" % (code, text))
                    core += " " + heading
                if headed and sort[0] != last:
                    lines.append("-/*** %s ***" % (label + " office" if sort[0][0] == 0 else label))
                    last = sort[0]
                lines.append("%s/%s - %s" % (code, core, label))
    check_emwin_ini(lines)
    return lines


def check_emwin_ini(lines):
    """What the product browser's reading needs of the file."""
    def fail(why):
        raise SystemExit("EMWIN.ini: " + why)

    expected = []
    for text, key in EMWIN_REGIONS:
        expected.append((text, None))
        expected.extend((text, c) for c in emwin_categories(key))
    found = []
    seen = None
    listed = defaultdict(int)  # (region, category) -> entries
    for i, line in enumerate(lines):
        if not line or not line.isascii():
            fail("empty or non-ASCII line %d" % (i + 1))
        if line.startswith("["):
            if not re.fullmatch(r"\[[^][]+\]", line):
                fail("bad section line %r" % line)
            section = line[1:-1]
            if len(found) < len(expected) and expected[len(found)][1] is None:
                if section != expected[len(found)][0]:
                    fail("region %r where %r belongs" % (section, expected[len(found)][0]))
            elif len(found) >= len(expected) or section != expected[len(found)][1]:
                fail("section %r out of order" % section)
            found.append(i)
            seen = set()
            continue
        if seen is None:
            fail("entry before the first region")
        code, _, description = line.partition("/")
        if not description.strip() or re.search(r"[][()]", description):
            fail("bad description in %r" % line)
        if "*" in description:
            if code != "-":
                fail("heading with a code: %r" % line)
            continue
        if not re.fullmatch(r"[A-Z0-9]{8}(\.(GIF|JPG))?", code):
            fail("bad code in %r" % line)
        if code in seen:
            fail("%s twice in one category" % code)
        seen.add(code)
        listed[expected[len(found) - 1]] += 1
    if len(found) != len(expected):
        fail("%d section lines, %d expected" % (len(found), len(expected)))
    # A state has its offices' observations and forecasts at least.
    for text, key in EMWIN_REGIONS:
        for cat in ((OBS, FCST) if key not in ("US", "CN") else ()):
            if not listed[(text, cat)]:
                fail("no entry in %s of %s" % (cat, text))
    # The browser's search: from the file's first line to the first line
    # holding "[" and the region's text, from there to the first line holding
    # "[" and the category's text; both must be the region's own sections.
    where = dict(zip(expected, found))
    for text, key in EMWIN_REGIONS:
        start = next(i for i, line in enumerate(lines) if "[" + text in line)
        if start != where[(text, None)]:
            fail("region %r found at line %d" % (text, start + 1))
        for cat in emwin_categories(key):
            at = next(i for i in range(start, len(lines)) if "[" + cat in lines[i])
            if at != where[(text, cat)]:
                fail("%s of %s found at line %d" % (cat, text, at + 1))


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
    parser.add_argument("--source", default=os.path.join(REPO, "public-data"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()

    src = Sources(args.source)
    counties, zone_names, offices = build_counties(src)
    write_lines(os.path.join(args.out, "counties.ini"), counties)
    write_lines(os.path.join(args.out, "zones.ini"), build_zones(zone_names))
    write_lines(os.path.join(args.out, "galecrest.ini"), build_catalogue(src, offices))
    write_lines(os.path.join(args.out, "EMWIN.ini"), build_emwin_ini(src))
    write_lines(os.path.join(args.out, "Abbreviations.txt"), build_abbreviations())
    build_tone(os.path.join(args.out, "Audio", "warning.wav"))


if __name__ == "__main__":
    sys.exit(main())
