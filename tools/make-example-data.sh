#!/usr/bin/env bash
# Makes the examples' terrain data with the project's tools when it is missing:
# the basicstage height map, the earthstage elevation tile and its world map.
# Usage: make-example-data.sh [globe rows]   (BUILD_DIR selects the build tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
globe_rows=${1:-${GLOBE_ROWS:-1200}}

# tools/exampledata.cmake makes them, as every build does; here with the given row count.
cmake -DROOT="$root" -DDEMGEN="$build/tools/demgen" -DGLOBEGEN="$build/tools/globegen" \
  -DGLOBE_ROWS="$globe_rows" -P "$root/tools/exampledata.cmake"
