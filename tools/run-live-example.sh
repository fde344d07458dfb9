#!/usr/bin/env bash
# Runs the example simulation (examples/live/simulate.py) against a host showing the
# basicstage harbour: in a window when a display is there, until the window is closed;
# otherwise headless for SECONDS (default 5) seconds, writing the last frame to out/live.png.
# Uses out/prefix/bin/stagehost (or $PREFIX's) when installed, else installs and builds it as
# tools/run-example.sh does. Both programs end when this script does.
#   usage: tools/run-live-example.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
# Headless, the whole run takes a private display, so that both programs are children of this
# script.
if [ -z "${DISPLAY:-}" ]; then
  LIVE_HEADLESS=1 exec "$root/tools/with-display.sh" "$0" "$@"
fi
headless=${LIVE_HEADLESS:-0}
[ -n "${CI:-}" ] && headless=1
source "$root/tools/example-host.sh"

args=(--stage basicstage --stage-dir "$example" --scenario "$example/scenario.xml"
  --view 38,25,20 --turn -25,0,0 --listen 127.0.0.1:0)
sim_args=()
if [ "$headless" = 0 ]; then
  example_start_host "${args[@]}" --window
else
  example_start_host "${args[@]}" --output "$root/out/live.png"
  sim_args+=(--duration "$seconds")
fi

# The host prints the free port it took.
example_wait_port 's/^stagehost: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' listening
echo "stagehost listens on 127.0.0.1:$port; the simulation sends ten snapshots a second"

python3 "$root/examples/live/simulate.py" --connect "127.0.0.1:$port" "${sim_args[@]}" &
sim_pid=$!
wait "$sim_pid" || true
sim_pid=
example_end out/live.png
