#!/usr/bin/env bash
# Installs what is missing, builds, and renders the bundled basicstage example with the host:
# to out/basicstage.png, and in a window as well when a display is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
host="${BUILD_DIR:-$root/build}/host/stagehost"
mkdir -p "$root/out"
example="$root/examples/basicstage"
args=(--stage basicstage --stage-dir "$example")
[ -f "$example/scenario.xml" ] && args+=(--scenario "$example/scenario.xml")
"$root/tools/with-display.sh" "$host" "${args[@]}" --frames 3 --output "$root/out/basicstage.png"
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  "$host" "${args[@]}" --window || true
fi
