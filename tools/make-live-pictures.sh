#!/usr/bin/env bash
# Remakes docs/images/live-1.png to live-4.png: the example simulation's harbour at 0, 4, 8 and
# 12 simulated seconds. For each, a headless host takes one snapshot from
# examples/live/simulate.py over a local socket, and writes its frame once the client has left.
# Uses the host of build/ (or $BUILD_DIR); the example data is made when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
host="$build/host/stagehost"
[ -x "$host" ] || { echo "no $host: build first (tools/build.sh)" >&2; exit 1; }
example="$root/examples/basicstage"
[ -f "$example/generated/harbour.dem" ] || "$root/tools/make-example-data.sh"
name="stageview-live-pictures-$$"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
picture=1
for t in 0 4 8 12; do
  "$root/tools/with-display.sh" "$host" --stage basicstage --stage-dir "$example" \
    --scenario "$example/scenario.xml" --view 38,25,20 --turn -25,0,0 --size 400x300 \
    --listen-local "$name" --output "$root/docs/images/live-$picture.png" >/dev/null 2>"$log" &
  python3 "$root/examples/live/simulate.py" --local "$name" --count 1 --start "$t"
  wait $! || { cat "$log" >&2; exit 1; }
  echo "wrote docs/images/live-$picture.png (t = $t s)"
  picture=$((picture + 1))
done
