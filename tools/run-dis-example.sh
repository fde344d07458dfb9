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
prefix="${PREFIX:-$root/out/prefix}"
host="$prefix/bin/stagehost"
if [ ! -x "$host" ]; then
  "$root/tools/install-deps.sh"
  "$root/tools/build.sh"
  cmake --install "${BUILD_DIR:-$root/build}" --prefix "$prefix" >/dev/null
fi
sender="$root/examples/dis"
[ -d "$sender/node_modules/open-dis" ] || npm ci --no-audit --no-fund --prefix "$sender" >/dev/null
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

# The harbour's own scenario gives the terrain; its objects stay beside the entities.
origin=54.32,10.14,0
scale=0.1
args=(--stage basicstage --stage-dir "$example" --scenario "$example/scenario.xml"
  --view 38,25,20 --turn -25,0,0 --dis 127.0.0.1:0 --dis-origin "$origin" --dis-scale "$scale"
  --dis-types "$sender/harbour.json")
sim_args=(--origin "$origin" --scale "$scale")
if [ "$headless" = 0 ]; then
  "$host" "${args[@]}" --window >"$work/host.out" &
else
  "$host" "${args[@]}" --duration "$seconds" --output "$root/out/dis.png" >"$work/host.out" &
  sim_args+=(--duration "$((seconds + 2))")
fi
host_pid=$!

# The host prints the free port it took.
port=
for _ in $(seq 300); do
  port=$(sed -n 's/^stagehost: DIS on udp 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/host.out")
  [ -n "$port" ] && break
  kill -0 "$host_pid" 2>/dev/null || { cat "$work/host.out"; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "the host did not start taking DIS" >&2; exit 1; }
echo "stagehost takes DIS on udp 127.0.0.1:$port; the boats and trucks send two PDUs a second"

node "$sender/sail.js" --port "$port" "${sim_args[@]}" &
sim_pid=$!
status=0
wait "$host_pid" || status=$?
host_pid=
cat "$work/host.out"
[ "$headless" = 0 ] || echo "wrote out/dis.png"
exit $status
