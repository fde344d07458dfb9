#!/usr/bin/env bash
# Installs what is missing, builds, installs the host and the plug-ins into out/prefix (or
# $PREFIX), so that the host is out/prefix/bin/stagehost, and renders the bundled examples
# with it: basicstage to out/basicstage.png (and in a window as well when a display is there)
# and earthstage, at its own start view above the relief, to out/earthstage.png. The
# examples' terrain data is made by the project's tools when missing.
#   --full-globe   make the synthetic elevation tile at its full 6000 rows (GLOBE_ROWS=N for
#                  any other count); the default holds fewer rows, so that the globe's first
#                  frame stays within a minute on software OpenGL.
# A real elevation tile put at data/globe/elevation_map/g10g is used as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
globe_rows=${GLOBE_ROWS:-1200}
for arg in "$@"; do
  case "$arg" in
    --full-globe) globe_rows=6000 ;;
    *) echo "usage: $0 [--full-globe]" >&2; exit 2 ;;
  esac
done
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
build="${BUILD_DIR:-$root/build}"
prefix="${PREFIX:-$root/out/prefix}"
cmake --install "$build" --prefix "$prefix" >/dev/null
host="$prefix/bin/stagehost"
echo "installed stagehost as $host"
mkdir -p "$root/out"

"$root/tools/make-example-data.sh" "$globe_rows"

earth="$root/examples/earthstage"
echo "rendering the earthstage example: its first frame compiles the globe's mesh, which takes a while on software OpenGL"
"$root/tools/with-display.sh" "$host" --stage earthstage --stage-dir "$earth" \
  --scenario "$earth/scenario.xml" --frames 2 \
  --output "$root/out/earthstage.png"

example="$root/examples/basicstage"
args=(--stage basicstage --stage-dir "$example" --view 38,25,20 --turn -25,0,0)
[ -f "$example/scenario.xml" ] && args+=(--scenario "$example/scenario.xml")
"$root/tools/with-display.sh" "$host" "${args[@]}" --frames 3 --output "$root/out/basicstage.png"
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$host" "${args[@]}" --window || true
fi
