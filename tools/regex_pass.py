#!/usr/bin/env python3
"""A pass with regular expressions over NWS text products, the yardstick of
bench_decode: it finds in each product what the program's decoder finds.

    tools/regex_pass.py FOLDER [ROUNDS]

Every *.txt / *.TXT below FOLDER is read once; a capture of many products is
cut into its products as the program cuts it (the pieces between an SOH and
the next ETX or SOH; a piece without a letter is no product). Each round then
finds, in every product: the WMO heading and its issue time, the issuance
line with its month and year, the UGC lines with their codes and the
expiry of each block, the VTEC strings, and the "$$" lines that end the
segments. The last line printed is the figure: products per second in
the median round (a round that the machine's other work slowed counts no
more than one).

Standard library only.
"""

import os
import re
import sys
import time

# TTAAii CCCC DDHHMM, the first line of 11 characters or more.
HEADING = re.compile(rb"^[A-Z]{4}\d\d [A-Z]{4} (\d{6})", re.M)
# The issuance line: "1030 AM CDT THU MAY 12 2011", "1200 NOON EDT ...",
# "432 AM AST LUNES 18 DE ABRIL DE 2016"; its month, when it names one.
ISSUANCE = re.compile(rb"^\d{1,4} ?(?:AM|PM|NOON|MIDNIGHT|Z|UTC)\b[^\r\n]*? (20\d\d)\b", re.M | re.I)
MONTH = re.compile(rb"\b(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)\b", re.I)
# A UGC block: state, C or Z, a number or ALL, and groups up to the expiry
# DDHHMM, over as many lines as it takes.
UGC_BLOCK = re.compile(
    rb"^([A-Z]{2}[CZ](?:\d{3}|ALL)[->](?:[A-Z0-9>]*-[\r\n]*)*?)(\d{6})-[ \r]*$", re.M
)
UGC_GROUP = re.compile(rb"([A-Z]{2}[CZ])|(\d{3}|ALL)|(>)")
# /O.NEW.KLOT.TO.W.0012.110512T1445Z-110512T1530Z/
VTEC = re.compile(
    rb"/([OTEX])\.([A-Z]{3})\.([A-Z]{4})\.([A-Z]{2})\.([A-Z])\.(\d{4})\."
    rb"(\d{6}T\d{4}Z)-(\d{6}T\d{4}Z)/"
)
SEGMENT_END = re.compile(rb"^\$\$", re.M)
LETTER = re.compile(rb"[A-Za-z]")


def products_of(raw):
    """The products of a file: the pieces of a capture between SOH and ETX."""
    if b"\x01" not in raw:
        return [raw] if LETTER.search(raw) else []
    pieces = []
    first, rest = raw.split(b"\x01", 1)
    pieces.append(first)
    for piece in rest.split(b"\x01"):
        pieces.append(b"\x01" + piece.split(b"\x03", 1)[0])
    return [p for p in pieces if LETTER.search(p)]


def read_products(folder):
    products = []
    for root, _dirs, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".txt", ".TXT")):
                with open(os.path.join(root, name), "rb") as f:
                    products.extend(products_of(f.read()))
    return products


def find(product):
    """What the decoder finds in one product, as plain values."""
    found = {}
    heading = HEADING.search(product)
    found["issued"] = heading.group(1) if heading else None
    issuance = ISSUANCE.search(product, heading.end() if heading else 0)
    if issuance:
        month = MONTH.search(issuance.group(0))
        found["month_year"] = (month.group(1).upper() if month else None, issuance.group(1))
    else:
        found["month_year"] = None
    blocks = []
    for block in UGC_BLOCK.finditer(product):
        groups = [g for g in UGC_GROUP.findall(block.group(1))]
        blocks.append((groups, block.group(2)))
    found["ugc"] = blocks
    found["vtec"] = VTEC.findall(product)
    found["segments"] = [m.start() for m in SEGMENT_END.finditer(product)]
    return found


def main(argv):
    if len(argv) < 2:
        print("usage: regex_pass.py FOLDER [ROUNDS]", file=sys.stderr)
        return 2
    rounds = int(argv[2]) if len(argv) > 2 else 200
    products = read_products(argv[1])
    if not products:
        print("no products in " + argv[1], file=sys.stderr)
        return 1
    blocks = 0
    spent = []
    for _ in range(rounds):
        start = time.perf_counter()
        for product in products:
            blocks += len(find(product)["ugc"])
        spent.append(time.perf_counter() - start)
    spent.sort()
    print("%d products, %d rounds, %d UGC blocks" % (len(products), rounds, blocks // rounds))
    print("%.0f products per second" % (len(products) / spent[len(spent) // 2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
