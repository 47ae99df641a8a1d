#!/usr/bin/env python3
"""Builds data/SWR.ini, the current-conditions locations, from the public NWS tables.

    tools/gen_swr_ini.py [--source DIR] [--out DIR]

DIR defaults: --source public-data/ of the repository, --out data/ of the
repository. Same input, same bytes: everything is sorted and nothing depends
on the clock. The file is ASCII with CR LF line ends, as the program's other
INI-style files.

SWR.ini has one section per region of the conditions panel, in the panel's
order. A section's header line names the region and the state weather roundup
that serves it:

    [Region] RWRMTMT (ASUS45 KTFX)

the header's last 21 characters being the roundup's 8-character EMWIN file id
(blank padded), "(", its WMO heading "TTAAii CCCC" and ")". The region's
places follow, one line each and no empty line within or between sections:

    Location,ROUNDUP NAME,METAR,lat,lon

the name shown to the user, the place's name as the roundup prints it at the
start of its line (at most 14 characters), the METAR station of the place (may
be empty), and its latitude and longitude (decimal degrees, 4 decimals, north
and east positive).

Montana, Saskatchewan and Washington come from the two real roundups of the
source (Great Falls 2026, whose regional reports serve Saskatchewan, and
Seattle 2022). Every other region is made of its largest places, each with
the nearest METAR station; their roundup names are the place names written in
capitals the way roundups print them.
"""

import argparse
import csv
import math
import os
import re
import sys
import unicodedata

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

US_COUNTRIES = {"US", "United States", "United States of America"}

# Places per region made from the place list, the nearest station allowed
# (km), and the steps of the choice (spacing in km, smallest population):
# in each step the largest places are taken first, each at least the step's
# distance from those already taken. The cities come first, then the towns
# that spread the region wide, narrower steps filling it up.
PLACES_PER_REGION = 12
STATION_REACH_KM = 30.0
SPACING_STEPS = ((60.0, 50000), (40.0, 10000), (60.0, 0), (40.0, 0), (25.0, 0), (15.0, 0), (8.0, 0))
# A real roundup's place without a station of its own gets the nearest one
# within this distance, else none.
ROUNDUP_STATION_REACH_KM = 25.0

ROUNDUP_NAME_WIDTH = 14

# A region's major stations: near a place, an international airport counts
# at half its distance, a regional or municipal one at three quarters.
# Heliports, where few report, are left out.
STATION_WEIGHTS = [
    (re.compile(r"\b(International|Intercontinental|Int'l|Intl)\b", re.I), 0.5),
    (re.compile(r"\b(Regional|Rgnl|Metropolitan|Municipal|Muni)\b", re.I), 0.75),
]
NO_PLACE_STATION = re.compile(r"\b(Heliport|Helistop|Helipad|Hospital)\b", re.I)
# Places whose nearest major station is not the one that reports for them.
PLACE_STATIONS = {
    ("CA", "San Francisco"): "KSFO",  # not Oakland across the bay
}

# Counties of New York City, Long Island, Westchester and Rockland: the NYC
# Metro/Long Island region; the places of the rest of the state are
# Upstate/Western.
NYC_METRO_COUNTIES = {
    "NYC005", "NYC047", "NYC061", "NYC081", "NYC085",  # the five boroughs
    "NYC059", "NYC103",                                # Nassau, Suffolk
    "NYC119", "NYC087",                                # Westchester, Rockland
}
# Points of the place list left out: one repeats another place, one would
# read as a region's name in another region's list.
SKIPPED_PLACES = {
    ("ID", "Boise City"),  # a second point for Boise
    ("MD", "California"),
}

# Names shown for places the place list names otherwise: (state, name,
# county) -> name. Hawaii has two Kailuas; Paso Robles goes by its short name.
PLACE_NAMES = {
    ("HI", "Kailua", "HIC001"): "Kailua-Kona",
    ("CA", "El Paso de Robles", "CAC079"): "Paso Robles",
}

# Splits of California and Texas.
CALIFORNIA_SOUTH_OF = 35.8
TEXAS_WEST_OF = -101.5
TEXAS_NORTH_OF = 31.8


def _all(row):
    return True


def _ca_north(row):
    return float(row["lat"]) >= CALIFORNIA_SOUTH_OF


def _ca_south(row):
    return float(row["lat"]) < CALIFORNIA_SOUTH_OF


def _ny_upstate(row):
    return row["county_ugc"] not in NYC_METRO_COUNTIES


def _tx_west(row):
    return float(row["lon"]) < TEXAS_WEST_OF


def _tx_north(row):
    return float(row["lon"]) >= TEXAS_WEST_OF and float(row["lat"]) >= TEXAS_NORTH_OF


def _tx_central_south(row):
    return float(row["lon"]) >= TEXAS_WEST_OF and float(row["lat"]) < TEXAS_NORTH_OF


# The regions of the conditions panel in its order, each with the AWIPS id
# of its roundup, the issuing office (forecast office id, see wfo.csv) and
# where its places come from:
#   ("montana",)                       the Montana sections of RWRMTMT
#   ("saskatchewan",)                  its Saskatchewan regional reports
#   ("washington",)                    the Washington roundup
#   ("places", states, test, extra)    the largest places of the states that
#                                      pass the test, after the extra
#                                      (location, roundup name, ICAO) rows
#   ("stations", rows)                 (location, roundup name, ICAO) rows
# The roundup's EMWIN file id is its AWIPS id followed by the two-letter state
# that the EMWIN catalogue gives the office's EMWIN names (emwin_wfo_state.csv,
# as for EMWIN.ini): RWRMT from Great Falls (MT) is RWRMTMT in the feed. The
# AWIPS ids of Montana (and so Saskatchewan) and Washington are those of the
# real roundups, checked against them; the others are made like them, "RWR" +
# the state, a digit for the parts of California, New York and Texas, and for
# the foreign regions the region (RWRMEX) with a US office near it. The
# offices are those of the state capital's area. Neither those ids nor those
# offices could be checked against a real product or the catalogue, which
# lists the RWR category but not its ids: their roundups may not exist.
REGIONS = [
    ("Alabama", "RWRAL", "BMX", ("places", ("AL",), _all, [])),
    ("Arizona", "RWRAZ", "PSR", ("places", ("AZ",), _all, [])),
    ("Arkansas", "RWRAR", "LZK", ("places", ("AR",), _all, [])),
    ("California - Northern/Central", "RWRCA1", "STO", ("places", ("CA",), _ca_north, [])),
    ("California - Southern", "RWRCA2", "LOX", ("places", ("CA",), _ca_south, [])),
    ("Caribbean", "RWRCAR", "SJU", ("stations", [
        ("Antigua", "ANTIGUA", "TAPA"),
        ("Aruba", "ARUBA", "TNCA"),
        ("Barbados", "BARBADOS", "TBPB"),
        ("Bonaire", "BONAIRE", "TNCB"),
        ("Cap-Haitien", "CAP-HAITIEN", "MTCH"),
        ("Curacao", "CURACAO", "TNCC"),
        ("Dominica", "DOMINICA", "TDPD"),
        ("Freeport", "FREEPORT", "MYGF"),
        ("Grand Cayman", "GRAND CAYMAN", "MWCR"),
        ("Grenada", "GRENADA", "TGPY"),
        ("Guadeloupe", "GUADELOUPE", "TFFR"),
        ("Guantanamo Bay", "GUANTANAMO BAY", "MUGM"),
        ("Havana", "HAVANA", "MUHA"),
        ("Kingston", "KINGSTON", "MKJP"),
        ("Martinique", "MARTINIQUE", "TFFF"),
        ("Montego Bay", "MONTEGO BAY", "MKJS"),
        ("Nassau", "NASSAU", "MYNN"),
        ("Port of Spain", "PORT OF SPAIN", "TTPP"),
        ("Port-au-Prince", "PORT-AU-PRINCE", "MTPP"),
        ("Providenciales", "PROVIDENCIALES", "MBPV"),
        ("Puerto Plata", "PUERTO PLATA", "MDPP"),
        ("Punta Cana", "PUNTA CANA", "MDPC"),
        ("Saint Kitts", "ST KITTS", "TKPK"),
        ("Saint Lucia", "ST LUCIA", "TLPL"),
        ("Saint Maarten", "ST MAARTEN", "TNCM"),
        ("Santiago de Cuba", "SANTIAGO CUBA", "MUCU"),
        ("Santo Domingo", "SANTO DOMINGO", "MDSD"),
        ("Tobago", "TOBAGO", "TTCP"),
        ("Tortola", "TORTOLA", "TUPJ"),
        ("Varadero", "VARADERO", "MUVR"),
    ])),
    ("Colorado", "RWRCO", "BOU", ("places", ("CO",), _all, [])),
    ("Connecticut", "RWRCT", "BOX", ("places", ("CT",), _all, [])),
    ("Delaware", "RWRDE", "PHI", ("places", ("DE",), _all, [])),
    ("Florida", "RWRFL", "TAE", ("places", ("FL",), _all, [])),
    # The place list has no point for Augusta, Dayton and Honolulu: they come
    # with their airports' positions.
    ("Georgia", "RWRGA", "FFC", ("places", ("GA",), _all, [("Augusta", "AUGUSTA", "KAGS")])),
    ("Hawaii", "RWRHI", "HFO", ("places", ("HI",), _all, [("Honolulu", "HONOLULU", "PHNL")])),
    ("Idaho", "RWRID", "BOI", ("places", ("ID",), _all, [])),
    ("Illinois", "RWRIL", "ILX", ("places", ("IL",), _all, [])),
    ("Indiana", "RWRIN", "IND", ("places", ("IN",), _all, [])),
    ("Iowa", "RWRIA", "DMX", ("places", ("IA",), _all, [])),
    ("Kansas", "RWRKS", "TOP", ("places", ("KS",), _all, [])),
    ("Kentucky", "RWRKY", "LMK", ("places", ("KY",), _all, [])),
    ("Louisiana", "RWRLA", "LIX", ("places", ("LA",), _all, [])),
    ("Maine", "RWRME", "GYX", ("places", ("ME",), _all, [])),
    ("Maryland", "RWRMD", "LWX", ("places", ("MD",), _all, [])),
    ("Massachusetts", "RWRMA", "BOX", ("places", ("MA",), _all, [])),
    ("Mexico", "RWRMEX", "EWX", ("stations", [
        ("Acapulco", "ACAPULCO", "MMAA"),
        ("Cancun", "CANCUN", "MMUN"),
        ("Chihuahua", "CHIHUAHUA", "MMCU"),
        ("Ciudad Juarez", "CIUDAD JUAREZ", "MMCS"),
        ("Cozumel", "COZUMEL", "MMCZ"),
        ("Durango", "DURANGO", "MMDO"),
        ("Guadalajara", "GUADALAJARA", "MMGL"),
        ("Hermosillo", "HERMOSILLO", "MMHO"),
        ("La Paz", "LA PAZ", "MMLP"),
        ("Los Cabos", "LOS CABOS", "MMSD"),
        ("Manzanillo", "MANZANILLO", "MMZO"),
        ("Matamoros", "MATAMOROS", "MMMA"),
        ("Mazatlan", "MAZATLAN", "MMMZ"),
        ("Merida", "MERIDA", "MMMD"),
        ("Mexicali", "MEXICALI", "MMML"),
        ("Mexico City", "MEXICO CITY", "MMMX"),
        ("Monterrey", "MONTERREY", "MMMY"),
        ("Nuevo Laredo", "NUEVO LAREDO", "MMNL"),
        ("Oaxaca", "OAXACA", "MMOX"),
        ("Puerto Vallarta", "PTO VALLARTA", "MMPR"),
        ("San Luis Potosi", "SN LUIS POTOSI", "MMSP"),
        ("Tampico", "TAMPICO", "MMTM"),
        ("Tijuana", "TIJUANA", "MMTJ"),
        ("Torreon", "TORREON", "MMTC"),
        ("Veracruz", "VERACRUZ", "MMVR"),
        ("Villahermosa", "VILLAHERMOSA", "MMVA"),
    ])),
    ("Michigan", "RWRMI", "GRR", ("places", ("MI",), _all, [])),
    ("Minnesota", "RWRMN", "MPX", ("places", ("MN",), _all, [])),
    ("Mississippi", "RWRMS", "JAN", ("places", ("MS",), _all, [])),
    ("Missouri", "RWRMO", "LSX", ("places", ("MO",), _all, [])),
    ("Montana", "RWRMT", "TFX", ("montana",)),
    ("Nebraska", "RWRNE", "OAX", ("places", ("NE",), _all, [])),
    ("Nevada", "RWRNV", "REV", ("places", ("NV",), _all, [])),
    ("New Hampshire", "RWRNH", "GYX", ("places", ("NH",), _all, [])),
    ("New Jersey", "RWRNJ", "PHI", ("places", ("NJ",), _all, [])),
    ("New Mexico", "RWRNM", "ABQ", ("places", ("NM",), _all, [])),
    ("New York - Upstate/Western", "RWRNY1", "ALY", ("places", ("NY",), _ny_upstate, [])),
    # The city, Long Island and Westchester have few stations for many
    # places: the stations themselves, named after their towns or airports.
    ("New York - NYC Metro/Long Island", "RWRNY2", "OKX", ("stations", [
        ("East Hampton", "EAST HAMPTON", "KJPX"),
        ("Farmingdale", "FARMINGDALE", "KFRG"),
        ("Islip", "ISLIP", "KISP"),
        ("JFK Airport", "JFK AIRPORT", "KJFK"),
        ("LaGuardia Airport", "LAGUARDIA ARPT", "KLGA"),
        ("Montauk", "MONTAUK", "KMTP"),
        ("New York City", "NEW YORK CITY", "KNYC"),
        ("Shirley", "SHIRLEY", "KHWV"),
        ("Westhampton Beach", "WESTHAMPTON", "KFOK"),
        ("White Plains", "WHITE PLAINS", "KHPN"),
    ])),
    ("North Carolina", "RWRNC", "RAH", ("places", ("NC",), _all, [])),
    ("North Dakota", "RWRND", "BIS", ("places", ("ND",), _all, [])),
    ("Ohio", "RWROH", "ILN", ("places", ("OH",), _all, [("Dayton", "DAYTON", "KDAY")])),
    ("Oklahoma", "RWROK", "OUN", ("places", ("OK",), _all, [])),
    ("Ontario", "RWRONT", "BUF", ("stations", [
        ("Earlton", "EARLTON", "CYXR"),
        ("Hamilton", "HAMILTON", "CYHM"),
        ("Kapuskasing", "KAPUSKASING", "CYYU"),
        ("Kenora", "KENORA", "CYQK"),
        ("Kingston", "KINGSTON", "CYGK"),
        ("London", "LONDON", "CYXU"),
        ("Moosonee", "MOOSONEE", "CYMO"),
        ("Muskoka", "MUSKOKA", "CYQA"),
        ("North Bay", "NORTH BAY", "CYYB"),
        ("Ottawa", "OTTAWA", "CYOW"),
        ("Peterborough", "PETERBOROUGH", "CYPQ"),
        ("Sarnia", "SARNIA", "CYZR"),
        ("Sault Ste Marie", "SAULT STE MARI", "CYAM"),
        ("Sioux Lookout", "SIOUX LOOKOUT", "CYXL"),
        ("Sudbury", "SUDBURY", "CYSB"),
        ("Thunder Bay", "THUNDER BAY", "CYQT"),
        ("Timmins", "TIMMINS", "CYTS"),
        ("Toronto", "TORONTO", "CYYZ"),
        ("Trenton", "TRENTON", "CYTR"),
        ("Wiarton", "WIARTON", "CYVV"),
        ("Windsor", "WINDSOR", "CYQG"),
    ])),
    ("Oregon", "RWROR", "PQR", ("places", ("OR",), _all, [])),
    ("Pennsylvania", "RWRPA", "CTP", ("places", ("PA",), _all, [])),
    ("Puerto Rico/Virgin Islands", "RWRPR", "SJU", ("stations", [
        ("Aguadilla", "AGUADILLA", "TJBQ"),
        ("Ceiba", "CEIBA", "TJNR"),
        ("Isla Grande", "ISLA GRANDE", "TJIG"),
        ("Ponce", "PONCE", "TJPS"),
        ("Saint Croix", "ST CROIX", "TISX"),
        ("Saint Thomas", "ST THOMAS", "TIST"),
        ("San Juan", "SAN JUAN", "TJSJ"),
    ])),
    ("Quebec", "RWRQUE", "BTV", ("stations", [
        ("Bagotville", "BAGOTVILLE", "CYBG"),
        ("Baie-Comeau", "BAIE-COMEAU", "CYBC"),
        ("Chibougamau", "CHIBOUGAMAU", "CYMT"),
        ("Gaspe", "GASPE", "CYGP"),
        ("Gatineau", "GATINEAU", "CYND"),
        ("Iles de la Madeleine", "ILES MADELEINE", "CYGR"),
        ("Kuujjuaq", "KUUJJUAQ", "CYVP"),
        ("Mont-Joli", "MONT-JOLI", "CYYY"),
        ("Montreal", "MONTREAL", "CYUL"),
        ("Montreal Mirabel", "MIRABEL", "CYMX"),
        ("Quebec City", "QUEBEC", "CYQB"),
        ("Roberval", "ROBERVAL", "CYRJ"),
        ("Rouyn-Noranda", "ROUYN", "CYUY"),
        ("Schefferville", "SCHEFFERVILLE", "CYKL"),
        ("Sept-Iles", "SEPT-ILES", "CYZV"),
        ("Sherbrooke", "SHERBROOKE", "CYSC"),
        ("Trois-Rivieres", "TROIS-RIVIERES", "CYRQ"),
        ("Val-d'Or", "VAL-D'OR", "CYVO"),
    ])),
    ("Rhode Island", "RWRRI", "BOX", ("places", ("RI",), _all, [])),
    ("Saskatchewan", "RWRMT", "TFX", ("saskatchewan",)),
    ("South Carolina", "RWRSC", "CAE", ("places", ("SC",), _all, [])),
    ("South Dakota", "RWRSD", "ABR", ("places", ("SD",), _all, [])),
    ("Tennessee", "RWRTN", "OHX", ("places", ("TN",), _all, [])),
    ("Texas - Northern", "RWRTX1", "FWD", ("places", ("TX",), _tx_north, [])),
    ("Texas - Central/Southern", "RWRTX2", "EWX", ("places", ("TX",), _tx_central_south, [])),
    ("Texas - Western", "RWRTX3", "MAF", ("places", ("TX",), _tx_west, [])),
    ("Utah", "RWRUT", "SLC", ("places", ("UT",), _all, [])),
    ("Vermont", "RWRVT", "BTV", ("places", ("VT",), _all, [])),
    # The District's stations stand in Virginia; the place list's other
    # "DC" points are Maryland suburbs.
    ("Virginia/DC", "RWRVA", "AKQ", ("places", ("VA",), _all, [
        ("Washington DC", "WASHINGTON DC", "KDCA"),
        ("Washington Dulles", "WASHINGTON DUL", "KIAD"),
    ])),
    ("Washington", "RWRWA", "SEW", ("washington",)),
    ("West Virginia", "RWRWV", "RLX", ("places", ("WV",), _all, [])),
    ("Wisconsin", "RWRWI", "MKX", ("places", ("WI",), _all, [])),
    ("Wyoming", "RWRWY", "CYS", ("places", ("WY",), _all, [])),
]

# The real roundups' headings; the others are "ASUS4n" + the office's
# station, n after the office's NWS region (Pacific coast and Pacific
# Region offices 6, the other Western Region offices 5).
REAL_HEADINGS = {"TFX": "ASUS45 KTFX", "SEW": "ASUS46 KSEW"}
HEADING_DIGIT = {"ER": "1", "CR": "3", "SR": "4", "WR": "5", "PR": "6"}
PACIFIC_COAST_OFFICES = {"SEW", "PQR", "MFR", "EKA", "STO", "MTR", "HNX", "LOX", "SGX"}

# The regions whose AWIPS id a real roundup of the source shows, by kind.
CONFIRMED_KINDS = {"montana": "MONTANA", "saskatchewan": "MONTANA", "washington": "WASHINGTON"}

RWR_DIR = os.path.join("products", "roundups", "RWR")
MONTANA_ROUNDUP = "RWRMTMT.TXT"
WASHINGTON_ROUNDUP = "RWRWA_202210231820.txt"

# Stations of the real roundups' places, by the name they print: the
# airports and weather stations the names stand for (Mullan Pass: the
# station at the pass on the Idaho side of the line).
ROUNDUP_STATIONS = {
    # Montana
    "Kalispell": "KGPI", "Missoula": "KMSO", "Butte": "KBTM", "Anaconda": "K3U3",
    "Hamilton": "KHRF", "Mullan Pass": "KMLP", "Plains": "KS34",
    "Bozeman": "KBZN", "Dillon": "KDLN", "Ennis": "KEKS", "Twin Bridges": "KRVF",
    "Cut Bank": "KCTB", "Great Falls": "KGTF", "Helena": "KHLN", "Malmstrom AFB": "KGFA",
    "Havre": "KHVR", "Lewistown": "KLWT", "N Bar Ranch": "KMVH",
    "Glasgow": "KGGW", "Glendive": "KGDV", "Jordan": "KJDN", "Malta": "KM75",
    "Plentywood": "KPWD", "Scobey": "K9S2", "Sidney": "KSDY", "Wolf Point": "KOLF",
    "Baker": "KBHK", "Billings": "KBIL", "Forsyth": "K1S3", "Laurel": "K6S8",
    "Livingston": "KLVM", "Miles City": "KMLS",
    # Saskatchewan
    "Estevan": "CYEN", "Prince Albert": "CYPA", "Regina": "CYQR", "Saskatoon": "CYXE",
    "Swift Current": "CYYN",
    # Washington
    "EVERETT": "KPAE", "BOEING FIELD": "KBFI", "RENTON": "KRNT", "SEATAC AIRPORT": "KSEA",
    "JBLM-MCCHORD": "KTCM", "BREMERTON": "KPWT", "JBLM-FT LEWIS": "KGRF",
    "TACOMA NARROWS": "KTIW", "BELLINGHAM": "KBLI", "FRIDAY HARBOR": "KFHR",
    "EASTSOUND": "KORS", "PORT ANGELES": "KCLM", "EDIZ HOOK": "KNOW",
    "PORT TOWNSEND": "K0S9", "NAS WHIDBEY": "KNUW", "ARLINGTON": "KAWO",
    "BURLINGTON": "KBVS", "SHELTON": "KSHN", "OLYMPIA": "KOLM", "CHEHALIS": "KCLS",
    "KELSO": "KKLS", "VANCOUVER": "KVUO", "HOQUIAM": "KHQM", "STAMPEDE PASS": "KSMP",
    "OMAK": "KOMK", "WENATCHEE": "KEAT", "ELLENSBURG": "KELN", "YAKIMA": "KYKM",
    "SUNNYSIDE ARPT": "K1S5", "YAKIMA TC": "K1YT", "EPHRATA": "KEPH",
    "MOSES LAKE": "KMWH", "PASCO": "KPSC", "RICHLAND ARPT": "KRLD",
    "SPOKANE GEIGER": "KGEG", "SPOKANE FELTS": "KSFF", "FAIRCHILD AFB": "KSKA",
    "DEER PARK": "KDEW", "PULLMAN": "KPUW", "WALLA WALLA": "KALW",
}
# Montana places with neither a station of their own nor a point in the place
# list: approximate positions of the towns and of the road junction (Bowmans
# Corner). Their station is the nearest one, if any is near.
ROUNDUP_POSITIONS = {
    "Bowmans Corner": (47.52, -112.23), "Power": (47.7136, -111.6886),
    "Raynesford": (47.2694, -110.7275), "Denton": (47.3197, -109.9469),
    "Geyser": (47.2633, -110.4928), "Grass Range": (47.0258, -108.8022),
    "Roy": (47.3308, -108.9617), "Stanford": (47.1533, -110.2186),
    "Winifred": (47.5597, -109.3786),
}
# Readable names of the Washington roundup's places where capitalising each
# word is not enough.
WASHINGTON_NAMES = {
    "JBLM-MCCHORD": "JBLM-McChord", "JBLM-FT LEWIS": "JBLM-Fort Lewis",
    "NAS WHIDBEY": "NAS Whidbey", "FAIRCHILD AFB": "Fairchild AFB",
    "SUNNYSIDE ARPT": "Sunnyside Airport", "RICHLAND ARPT": "Richland Airport",
    "YAKIMA TC": "Yakima Training Center",
}

# Roundup-style short forms, tried in this order until a name fits.
SHORT_FORMS = [
    ("SAINTE", "STE"), ("SAINT", "ST"), ("MOUNTAIN", "MTN"), ("FORT", "FT"),
    ("MOUNT", "MT"), ("NORTH", "N"), ("SOUTH", "S"), ("EAST", "E"), ("WEST", "W"), ("SPRINGS", "SPGS"), ("HEIGHTS", "HTS"),
    ("ISLAND", "IS"), ("BEACH", "BCH"), ("LAKE", "LK"), ("FALLS", "FLS"),
    ("JUNCTION", "JCT"), ("VILLAGE", "VLG"), ("CENTER", "CTR"), ("VALLEY", "VLY"),
    ("STATION", "STN"), ("RAPIDS", "RPDS"), ("PARK", "PK"),
    ("CITY", "CTY"), ("PORT", "PT"),
]


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def write_lines(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = "".join(line + "\r\n" for line in lines).encode("ascii")
    with open(path, "wb") as f:
        f.write(data)


def distance_km(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dp, dl = p2 - p1, math.radians(lon2 - lon1)
    a = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * 6371.0 * math.asin(math.sqrt(min(1.0, a)))


def ascii_name(name, state=None):
    """A place name in ASCII: accents dropped; Hawaiian names without the
    okina, as the roundups write them."""
    text = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode("ascii")
    if state == "HI":
        text = text.replace("'", "")
    text = re.sub(r"\s+", " ", text).strip()
    if not text or "," in text:
        raise SystemExit("unusable place name: %r" % name)
    return text


def roundup_name(name):
    """A place name in capitals as a roundup prints it, at most 14 characters."""
    text = name.upper()
    for long, short in SHORT_FORMS:
        if len(text) <= ROUNDUP_NAME_WIDTH:
            break
        text = re.sub(r"\b%s\b" % long, short, text)
    return text[:ROUNDUP_NAME_WIDTH].rstrip()


def us_state(row):
    """The state of a US station: the state column, else the ", ST, US" of its
    description, else its forecast zone."""
    if row["state"]:
        return row["state"]
    m = re.search(r"[ ,]([A-Z]{2}), (US|United States|United States of America)$", row["description"])
    if m:
        return m.group(1)
    m = re.fullmatch(r"([A-Z]{2})Z\d{3}", row["nearest_zone"])
    return m.group(1) if m else ""


class Station:
    def __init__(self, icao, lat, lon, state, description):
        self.icao, self.lat, self.lon, self.state = icao, lat, lon, state
        self.weight = next((w for pattern, w in STATION_WEIGHTS if pattern.search(description)), 1.0)
        self.for_places = not NO_PLACE_STATION.search(description)
        self.where = {"lat": lat, "lon": lon, "county_ugc": ""}


class Sources:
    def __init__(self, root):
        geo = os.path.join(root, "geo")
        self.stations = {}  # ICAO -> Station, those with a position
        for row in read_csv(os.path.join(geo, "metar_stations.csv")):
            if not row["lat"] or not row["lon"]:
                continue
            state = us_state(row) if row["country"] in US_COUNTRIES else ""
            self.stations[row["icao"]] = Station(row["icao"], float(row["lat"]), float(row["lon"]), state,
                                                 row["description"])
        self.cities = read_csv(os.path.join(geo, "cities.csv"))
        self.offices = {r["wfo"]: r for r in read_csv(os.path.join(geo, "wfo.csv"))}
        # The two-letter state of each office's EMWIN names, and what the
        # EMWIN catalogue carries: the categories and the sending stations.
        self.emwin_state = {r["wfo"]: r["suffix"] for r in read_csv(os.path.join(geo, "emwin_wfo_state.csv"))}
        emwin = os.path.join(root, "emwin")
        self.emwin_categories = {r["nnn"] for r in read_csv(os.path.join(emwin, "nws_emwin_catalog_catlst.csv"))}
        self.emwin_sites = {r["cccc"] for r in read_csv(os.path.join(emwin, "nws_emwin_catalog_sites.csv"))}
        rwr = os.path.join(root, RWR_DIR)
        self.montana = read_roundup(os.path.join(rwr, MONTANA_ROUNDUP))
        self.washington = read_roundup(os.path.join(rwr, WASHINGTON_ROUNDUP))
        self.awips_ids = {"MONTANA": read_awips_id(os.path.join(rwr, MONTANA_ROUNDUP)),
                          "WASHINGTON": read_awips_id(os.path.join(rwr, WASHINGTON_ROUNDUP))}

    def station(self, icao, where):
        if icao not in self.stations:
            raise SystemExit("SWR.ini: station %s (%s) not in metar_stations.csv or without a position"
                             % (icao, where))
        return self.stations[icao]

    def nearest(self, lat, lon, reach, pool=None, taken=(), prefer_major=False):
        """The nearest station within reach (km), ties by ICAO; of a pool of
        ICAOs if given. Preferring major stations, their distances are
        weighed (STATION_WEIGHTS)."""
        best = None
        for icao in (sorted(self.stations) if pool is None else pool):
            s = self.stations[icao]
            if icao in taken:
                continue
            d = distance_km(lat, lon, s.lat, s.lon)
            score = d * s.weight if prefer_major else d
            if d <= reach and (best is None or score < best[0]):
                best = (score, s)
        return best[1] if best else None


def read_roundup(path):
    """The places of a roundup: (title, [printed names]) per table, in the
    product's order; a place's name fills the first 14 characters of its
    line, the 6-hour extremes lines of some roundups left out."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = [line.rstrip("\r") for line in text.replace("\r\r\n", "\n").replace("\r\n", "\n").split("\n")]
    sections = []
    title, table = None, None
    for line in lines:
        if table is None:
            if line.startswith("CITY ") and "SKY/WX" in line:
                table = []
                sections.append((title, table))
            elif line.strip():
                title = line.strip()
            continue
        if line.startswith("$$"):
            table, title = None, None
        elif line.strip() and not line.startswith("6HR "):
            if len(line) <= ROUNDUP_NAME_WIDTH or line[ROUNDUP_NAME_WIDTH] != " ":
                raise SystemExit("%s: no place name in %r" % (os.path.basename(path), line))
            table.append(line[:ROUNDUP_NAME_WIDTH].rstrip())
    return sections


def read_awips_id(path):
    """The AWIPS id of a product: the line after its WMO heading."""
    with open(path, "rb") as f:
        lines = [l.strip() for l in f.read().decode("latin-1").replace("\r", "\n").split("\n") if l.strip()]
    for i, line in enumerate(lines[:-1]):
        if re.fullmatch(r"[A-Z]{4}[0-9]{2} [A-Z]{4} [0-9]{6}( [A-Z]{3})?", line):
            return lines[i + 1]
    raise SystemExit("SWR.ini: no WMO heading in %s" % os.path.basename(path))


def file_id_of(sources, region, awips_id, office, kind):
    """The roundup's EMWIN file id: its AWIPS id and the EMWIN state of the
    office that sends it, checked against the EMWIN catalogue and, where a
    real roundup shows it, against that roundup."""
    if awips_id[:3] not in sources.emwin_categories:
        raise SystemExit("SWR.ini: %s is no category of the EMWIN catalogue (%s)" % (awips_id[:3], region))
    station = sources.offices[office]["station_id"]
    if station not in sources.emwin_sites or office not in sources.emwin_state:
        raise SystemExit("SWR.ini: office %s sends no EMWIN products (%s)" % (office, region))
    if kind in CONFIRMED_KINDS and sources.awips_ids[CONFIRMED_KINDS[kind]] != awips_id:
        raise SystemExit("SWR.ini: %s is %s in the real roundup, not %s"
                         % (region, sources.awips_ids[CONFIRMED_KINDS[kind]], awips_id))
    return awips_id + sources.emwin_state[office]


def roundup_places(sources, printed, state, where):
    """Lines of a real roundup's places: the station of the name if known,
    its position, else the place list's point and the nearest station."""
    rows = []
    for shown, name in printed:
        if name in ROUNDUP_STATIONS:
            s = sources.station(ROUNDUP_STATIONS[name], where)
            rows.append((shown, name, s.icao, s.lat, s.lon))
            continue
        lat = lon = None
        for c in sources.cities:
            if c["state"] == state and ascii_name(c["name"]).lower() == shown.lower():
                lat, lon = float(c["lat"]), float(c["lon"])
                break
        if lat is None:
            if shown not in ROUNDUP_POSITIONS:
                raise SystemExit("SWR.ini: no position for %s (%s)" % (name, where))
            lat, lon = ROUNDUP_POSITIONS[shown]
        s = sources.nearest(lat, lon, ROUNDUP_STATION_REACH_KM)
        rows.append((shown, name, s.icao if s else "", lat, lon))
    return rows


def montana_rows(sources):
    printed = []
    for title, names in sources.montana:
        if title.startswith("Regional Reports"):
            break
        printed.extend((n, n) for n in names)
    return roundup_places(sources, printed, "MT", "Montana")


def saskatchewan_rows(sources):
    tables = [names for title, names in sources.montana if title == "Regional Reports...Saskatchewan"]
    if len(tables) != 1:
        raise SystemExit("SWR.ini: no Saskatchewan reports in %s" % MONTANA_ROUNDUP)
    return roundup_places(sources, [(n, n) for n in tables[0]], "SK", "Saskatchewan")


def washington_name(name):
    if name in WASHINGTON_NAMES:
        return WASHINGTON_NAMES[name]
    return " ".join(w.capitalize() for w in name.split(" "))


def washington_rows(sources):
    printed = []
    for _, names in sources.washington:
        for name in names:
            if "," in name:
                continue  # places of Oregon and Idaho ("PORTLAND, OR", "COEURDALENE,ID")
            printed.append((washington_name(name), name))
    return roundup_places(sources, printed, "WA", "Washington")


def station_rows(sources, region, entries, taken):
    rows = []
    for location, name, icao in entries:
        s = sources.station(icao, region)
        taken.add(icao)
        rows.append((location, name, icao, s.lat, s.lon))
    return rows


def clashes(name, names):
    """A roundup name that another one of the section starts, or that starts
    another: a search for either could stop at the other's line."""
    return any(n.startswith(name) or name.startswith(n) for n in names)


def place_rows(sources, region, states, test, extra, taken):
    """The largest places of the states that pass the test, spread over the
    region, each with the nearest free station of the region.

    Each station first belongs to the largest place it is nearest to: a
    smaller place close by does not take it while the larger one waits for
    a narrower spacing step. Regions left short are filled without that."""
    rows = station_rows(sources, region, extra, taken)
    allowed = set(states) | {sources.stations[icao].state for _, _, icao in extra}
    fixed = {name: sources.station(icao, region) for (state, name), icao in sorted(PLACE_STATIONS.items())
             if state in states}
    pool = [icao for icao in sorted(sources.stations)
            if sources.stations[icao].state in allowed and sources.stations[icao].for_places
            and test(sources.stations[icao].where) and icao not in {f.icao for f in fixed.values()}]

    def station_of(place):
        if place[0] in fixed:
            return fixed[place[0]] if fixed[place[0]].icao not in taken else None
        return sources.nearest(place[1], place[2], STATION_REACH_KM, pool, taken, prefer_major=True)

    candidates = []
    for c in sources.cities:
        if c["state"] in states and test(c) and (c["state"], c["name"]) not in SKIPPED_PLACES:
            location = PLACE_NAMES.get((c["state"], c["name"], c["county_ugc"]))
            candidates.append((location or ascii_name(c["name"], c["state"]), float(c["lat"]), float(c["lon"]),
                               int(c["pop_2010"] or 0)))
    candidates.sort(key=lambda c: (-c[3], c[0], c[1], c[2]))
    owner = {}
    for place in candidates:
        s = station_of(place)
        if s is not None:
            owner.setdefault(s.icao, place)
    for owned in (True, False):
        for spacing, smallest in SPACING_STEPS:
            for place in candidates:
                if len(rows) >= PLACES_PER_REGION:
                    break
                location, lat, lon, population = place
                if population < smallest:
                    continue
                name = roundup_name(location)
                if any(r[0].lower() == location.lower() for r in rows) or clashes(name, [r[1] for r in rows]):
                    continue
                if any(distance_km(lat, lon, r[3], r[4]) < spacing for r in rows):
                    continue
                s = station_of(place)
                if s is None or (owned and owner[s.icao] != place):
                    continue
                taken.add(s.icao)
                rows.append((location, name, s.icao, lat, lon))
    return rows


def heading_of(sources, office):
    if office in REAL_HEADINGS:
        return REAL_HEADINGS[office]
    o = sources.offices[office]
    digit = "6" if office in PACIFIC_COAST_OFFICES else HEADING_DIGIT[o["region"]]
    return "ASUS4%s %s" % (digit, o["station_id"])


def header_line(region, file_id, heading):
    return "[%s] %-8s(%s)" % (region, file_id, heading)


def build_swr_ini(sources):
    taken = set()  # stations given to places outside the real roundups, one place each
    rows = {}
    # The hand-made lists first: their stations are theirs.
    for region, awips_id, office, (kind, *how) in REGIONS:
        if office not in sources.offices:
            raise SystemExit("SWR.ini: unknown office %s (%s)" % (office, region))
        if kind == "stations":
            rows[region] = station_rows(sources, region, how[0], taken)
    for region, awips_id, office, (kind, *how) in REGIONS:
        if kind == "montana":
            rows[region] = montana_rows(sources)
        elif kind == "saskatchewan":
            rows[region] = saskatchewan_rows(sources)
        elif kind == "washington":
            rows[region] = washington_rows(sources)
        elif kind == "places":
            rows[region] = place_rows(sources, region, *how, taken)
    lines = []
    for region, awips_id, office, (kind, *_) in REGIONS:
        file_id = file_id_of(sources, region, awips_id, office, kind)
        lines.append(header_line(region, file_id, heading_of(sources, office)))
        for location, name, icao, lat, lon in sorted(rows[region], key=lambda r: (r[0].lower(), r[0])):
            lines.append("%s,%s,%s,%.4f,%.4f" % (location, name, icao, lat, lon))
    check_swr_ini(lines, sources)
    return lines


def check_swr_ini(lines, sources):
    """What the program's reading of the file needs of it."""
    def fail(why):
        raise SystemExit("SWR.ini: " + why)

    headers = []
    section = None
    for i, line in enumerate(lines):
        if not line or not line.isascii() or line != line.strip():
            fail("empty, padded or non-ASCII line %d" % (i + 1))
        if line.startswith("["):
            m = re.fullmatch(r"\[([^][]+)\] .*", line)
            if not m or len(line) < 21 + 4:
                fail("bad header %r" % line)
            region, tail = m.group(1), line[-21:]
            file_id, heading = tail[:8].rstrip(), tail[9:20]
            expected = REGIONS[len(headers)] if len(headers) < len(REGIONS) else None
            if expected is None or region != expected[0]:
                fail("header %r out of order" % line)
            if (tail[8] != "(" or tail[20] != ")" or file_id != expected[1] + sources.emwin_state[expected[2]]
                    or tail[:8] != "%-8s" % file_id or not heading.endswith(sources.offices[expected[2]]["station_id"])):
                fail("file id of %r" % line)
            if not re.fullmatch(r"RWR[A-Z0-9]{4,5}", file_id):
                fail("bad file id in %r" % line)
            if not re.fullmatch(r"ASUS4\d [KPT][A-Z]{3}", heading):
                fail("bad heading in %r" % line)
            headers.append(i)
            section = {"names": set(), "printed": [], "count": 0, "region": region}
            continue
        if section is None:
            fail("place before the first header")
        fields = line.split(",")
        if len(fields) != 5:
            fail("%d fields in %r" % (len(fields), line))
        location, name, icao, lat, lon = fields
        if not location or location != location.strip() or "  " in location:
            fail("bad location in %r" % line)
        if location.lower() in section["names"]:
            fail("%s twice in %s" % (location, section["region"]))
        section["names"].add(location.lower())
        if not name or len(name) > ROUNDUP_NAME_WIDTH or name != name.strip():
            fail("bad roundup name in %r" % line)
        if name in section["printed"]:
            fail("roundup name %s twice in %s" % (name, section["region"]))
        section["printed"].append(name)
        if icao and (icao not in sources.stations or not re.fullmatch(r"[A-Z0-9]{4}", icao)):
            fail("unknown station in %r" % line)
        if not re.fullmatch(r"-?\d{1,3}\.\d{4}", lat) or not re.fullmatch(r"-?\d{1,3}\.\d{4}", lon):
            fail("bad position in %r" % line)
        if not (10.0 < float(lat) < 70.0 and -180.0 < float(lon) < -50.0):
            fail("position outside the Americas in %r" % line)
        section["count"] += 1
        if section["count"] == 1 and i != headers[-1] + 1:
            fail("gap after header %d" % len(headers))
    if len(headers) != len(REGIONS) or len(REGIONS) != 59:
        fail("%d sections, %d expected" % (len(headers), len(REGIONS)))
    for k, at in enumerate(headers):
        end = headers[k + 1] if k + 1 < len(headers) else len(lines)
        if end - at < 2:
            fail("no places in %s" % REGIONS[k][0])
    # The reader's search: the first header holding the region's text (from
    # the header's second character on) must be the region's own.
    for k, (region, *_) in enumerate(REGIONS):
        first = next(i for i in headers if region in lines[i][1:])
        if first != headers[k]:
            fail("%r is found at header %r" % (region, lines[first]))
    # Generated sections: no roundup name starts another. The real roundups
    # print theirs so that a name's first line is its own.
    for k, (region, awips_id, office, (kind, *_)) in enumerate(REGIONS):
        end = headers[k + 1] if k + 1 < len(headers) else len(lines)
        names = [lines[i].split(",")[1] for i in range(headers[k] + 1, end)]
        if kind in ("places", "stations"):
            for j, n in enumerate(names):
                if clashes(n, names[:j] + names[j + 1:]):
                    fail("roundup name %s clashes in %s" % (n, region))
        else:
            tables = sources.montana if kind != "washington" else sources.washington
            printed = [p for _, t in tables for p in t]
            for n in names:
                first = next((p for p in printed if p.startswith(n)), None)
                if first != n:
                    fail("%s of %s: first roundup line is %r" % (n, region, first))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", default=os.path.join(REPO, "public-data"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()

    sources = Sources(args.source)
    write_lines(os.path.join(args.out, "SWR.ini"), build_swr_ini(sources))


if __name__ == "__main__":
    sys.exit(main())
