#!/usr/bin/env bash
# Makes the examples' terrain data with the project's tools when it is missing:
# the basicstage height map, the earthstage elevation tile and its world map.
# Usage: make-example-data.sh [globe rows]   (BUILD_DIR selects the build tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
globe_rows=${1:-${GLOBE_ROWS:-1200}}

# The basicstage scenario's height map.
dem="$root/examples/basicstage/generated/harbour.dem"
if [ ! -f "$dem" ]; then
  mkdir -p "$(dirname "$dem")"
  "$build/tools/demgen" --profiles 40 --resolution 2 --shape basin --base -10 --amplitude 30 "$dem"
fi
# The earthstage scene reads ../../data/globe/elevation_map/g10g from its stage directory and
# world_map_resized.png in it. A tile made here is marked with its row count, so that asking
# for another size makes it anew; an unmarked tile is the user's own and left alone.
tile="$root/data/globe/elevation_map/g10g"
if [ ! -f "$tile" ] || { [ -f "$tile.generated" ] && [ "$(cat "$tile.generated")" != "$globe_rows" ]; }; then
  echo "making a synthetic elevation tile of $globe_rows rows: $tile"
  "$build/tools/globegen" --tile "$tile" --rows "$globe_rows"
  echo "$globe_rows" >"$tile.generated"
fi
map="$root/examples/earthstage/world_map_resized.png"
[ -f "$map" ] || "$build/tools/globegen" --map "$map"

