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
prefix="${PREFIX:-$root/out/prefix}"
host="$prefix/bin/stagehost"
if [ ! -x "$host" ]; then
  "$root/tools/install-deps.sh"
  "$root/tools/build.sh"
  cmake --install "${BUILD_DIR:-$root/build}" --prefix "$prefix" >/dev/null
fi
example="$root/examples/basicstage"
[ -f "$example/generated/harbour.dem" ] || "$root/tools/make-example-data.sh"
mkdir -p "$root/out"

work=$(mktemp -d)
host_pid=
sim_pid=
finish() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

args=(--stage basicstage --stage-dir "$example" --scenario "$example/scenario.xml"
  --view 38,25,20 --turn -25,0,0 --listen 127.0.0.1:0)
sim_args=()
if [ "$headless" = 0 ]; then
  "$host" "${args[@]}" --window >"$work/host.out" &
else
  "$host" "${args[@]}" --output "$root/out/live.png" >"$work/host.out" &
  sim_args+=(--duration "$seconds")
fi
host_pid=$!

# The host prints the free port it took.
port=
for _ in $(seq 300); do
  port=$(sed -n 's/^stagehost: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/host.out")
  [ -n "$port" ] && break
  kill -0 "$host_pid" 2>/dev/null || { cat "$work/host.out"; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the host did not start listening" >&2; exit 1; }
echo "stagehost listens on 127.0.0.1:$port; the simulation sends ten snapshots a second"

python3 "$root/examples/live/simulate.py" --connect "127.0.0.1:$port" "${sim_args[@]}" &
sim_pid=$!
wait "$sim_pid" || true
sim_pid=
status=0
wait "$host_pid" || status=$?
host_pid=
cat "$work/host.out"
[ "$headless" = 0 ] || echo "wrote out/live.png"
exit $status
