#!/usr/bin/env bash
# Runs the example DIS exercise (examples/dis/sail.js, PDUs encoded by open-dis) against a
# host showing the basicstage harbour: in a window when a display is there, until the window
# is closed; otherwise headless for SECONDS (default 5) seconds, writing the last frame to
# out/dis.png. Uses out/prefix/bin/stagehost (or $PREFIX's) when installed, else installs and
# builds it as tools/run-example.sh does; installs open-dis with npm ci when it is missing.
# Both programs end when this script does.
#   usage: tools/run-dis-example.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
if [ -z "${DISPLAY:-}" ]; then
  DIS_HEADLESS=1 exec "$root/tools/with-display.sh" "$0" "$@"
fi
headless=${DIS_HEADLESS:-0}
[ -n "${CI:-}" ] && headless=1
source "$root/tools/example-host.sh"
sender="$root/examples/dis"
[ -d "$sender/node_modules/open-dis" ] || npm ci --no-audit --no-fund --prefix "$sender" >/dev/null

# The harbour's own scenario gives the terrain; its objects stay beside the entities.
origin=54.32,10.14,0
scale=0.1
args=(--stage basicstage --stage-dir "$example" --scenario "$example/scenario.xml"
  --view 38,25,20 --turn -25,0,0 --dis 127.0.0.1:0 --dis-origin "$origin" --dis-scale "$scale"
  --dis-types "$sender/harbour.json")
sim_args=(--origin "$origin" --scale "$scale")
if [ "$headless" = 0 ]; then
  example_start_host "${args[@]}" --window
else
  example_start_host "${args[@]}" --duration "$seconds" --output "$root/out/dis.png"
  sim_args+=(--duration "$((seconds + 2))")
fi

# The host prints the free port it took.
example_wait_port 's/^stagehost: DIS on udp 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "taking DIS"
echo "stagehost takes DIS on udp 127.0.0.1:$port; the boats and trucks send two PDUs a second"

node "$sender/sail.js" --port "$port" "${sim_args[@]}" &
sim_pid=$!
example_end out/dis.png
