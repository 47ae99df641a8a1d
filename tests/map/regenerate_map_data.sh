#!/usr/bin/env bash
# Builds the map base data again from the public tables and compares it
# byte for byte with the committed files.  Skipped (77) where the tables or
# the generator's Python modules are not at hand.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
source_dir="${GALECREST_PUBLIC_DATA:-$(dirname "$repo")/shared/data}"
[ -d "$source_dir/geo" ] || { echo "no public tables at $source_dir"; exit 77; }
/usr/bin/python3 -c "import shapely, PIL" 2>/dev/null || { echo "python3-shapely or python3-pil missing"; exit 77; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/data" "$out/fixtures"
/usr/bin/python3 "$repo/tools/gen_maps.py" --source "$source_dir" --out "$out/data" --fixtures "$out/fixtures" >/dev/null
status=0
for f in mapborders.ini counties.txt cities.txt maps.zip radarmap.png satmap.png nationalsites.txt satsites.txt; do
  cmp -s "$out/data/$f" "$repo/data/$f" || { echo "data/$f differs"; status=1; }
done
for f in regions.csv zone_exceptions.txt; do
  cmp -s "$out/fixtures/$f" "$repo/tests/data/fixtures/map/$f" || { echo "fixtures/map/$f differs"; status=1; }
done
exit $status
