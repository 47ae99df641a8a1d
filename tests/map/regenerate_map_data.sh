#!/usr/bin/env bash
# Checks that the committed map base data are what tools/gen_maps.py makes of
# the public tables.
#
#   tests/map/regenerate_map_data.sh [--full] [--write-stamp]
#
# The full regeneration takes minutes, so a normal run compares a stamp
# first: the SHA-256 of the generator's code, its input tables, the Python
# modules it draws with, and the committed output files, recorded in
# tests/map/map_data.stamp.  While the stamp matches, nothing that could
# change the data has changed and the check passes at once.  When it does
# not match (the generator, a table, a module or a committed file changed),
# or with --full, the data are built again and must equal the committed
# files byte for byte.  --write-stamp records the stamp after such a
# successful full check.  Skipped (77) where the tables or the generator's
# Python modules are not at hand.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
source_dir="${GALECREST_PUBLIC_DATA:-$repo/public-data}"
stamp_file="$repo/tests/map/map_data.stamp"
full=0
write_stamp=0
for arg in "$@"; do
  case "$arg" in
    --full) full=1 ;;
    --write-stamp) full=1; write_stamp=1 ;;
    *) echo "unknown option $arg"; exit 2 ;;
  esac
done

[ -d "$source_dir/geo" ] || { echo "no public tables at $source_dir"; exit 77; }
/usr/bin/python3 -c "import shapely, PIL" 2>/dev/null || { echo "python3-shapely or python3-pil missing"; exit 77; }

data_files=(mapborders.ini counties.txt cities.txt maps.zip radarmap.png satmap.png nationalsites.txt satsites.txt)
fixture_files=(regions.csv zone_exceptions.txt)

# The stamp: one line per thing that decides the data, then the digest of those lines.
stamp() {
  (
    cd "$repo"
    sha256sum tools/gen_maps.py tools/map_layers.py
    for f in "${data_files[@]}"; do sha256sum "data/$f"; done
    for f in "${fixture_files[@]}"; do sha256sum "tests/data/fixtures/map/$f"; done
    (cd "$source_dir" && find geo -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
    /usr/bin/python3 -c 'import sys, shapely, PIL; print("python", sys.version.split()[0], "shapely", shapely.__version__, "PIL", PIL.__version__)'
  ) | sha256sum | cut -d' ' -f1
}

current="$(stamp)"
if [ "$full" -eq 0 ] && [ -f "$stamp_file" ] && [ "$(cat "$stamp_file")" = "$current" ]; then
  echo "map data stamp matches: generator, tables and committed files unchanged"
  exit 0
fi
[ "$full" -eq 1 ] || echo "map data stamp differs: building the map data again"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/data" "$out/fixtures"
/usr/bin/python3 "$repo/tools/gen_maps.py" --source "$source_dir" --out "$out/data" --fixtures "$out/fixtures" >/dev/null
status=0
for f in "${data_files[@]}"; do
  cmp -s "$out/data/$f" "$repo/data/$f" || { echo "data/$f differs"; status=1; }
done
for f in "${fixture_files[@]}"; do
  cmp -s "$out/fixtures/$f" "$repo/tests/data/fixtures/map/$f" || { echo "fixtures/map/$f differs"; status=1; }
done
if [ "$status" -ne 0 ]; then
  echo "the committed map data are not what the generator makes: run tools/gen_maps.py and commit its output"
  exit 1
fi
if [ "$write_stamp" -eq 1 ]; then
  echo "$current" > "$stamp_file"
  echo "stamp written to tests/map/map_data.stamp"
else
  echo "the data match byte for byte; record the stamp with tests/map/regenerate_map_data.sh --write-stamp"
fi
