#!/usr/bin/env bash
# Renders every picture of the README and docs/images with the commands the docs give, with
# the host of a build tree (build/, or the one given), into a directory (out/docs-pictures);
# --compare then checks each one but the overlay against docs/images pixel for pixel
# (ImageMagick's compare) and fails on any that differs.
# Usage: make-docs-pictures.sh [--compare] [build dir] [output dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1:-}" = "--compare" ]; then
  check=1
  shift
fi
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/out/docs-pictures}
mkdir -p "$out"
out=$(cd "$out" && pwd)
host="$build/host/stagehost"
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/tools/with-display.sh" "$0" $([ $check -eq 1 ] && echo --compare) "$build" "$out"
fi
BUILD_DIR="$build" "$root/tools/make-example-data.sh"
cd "$root"

run() { "$host" "$@" >/dev/null 2>&1 || { echo "failed: stagehost $*" >&2; exit 1; }; }

harbour=(--stage basicstage --stage-dir examples/basicstage
  --scenario examples/basicstage/scenario.xml --view 38,25,20 --turn -25,0,0)
run "${harbour[@]}" --frames 3 --output "$out/basicstage.png"
run --stage earthstage --stage-dir examples/earthstage \
  --scenario examples/earthstage/scenario.xml --frames 2 --output "$out/earthstage.png"
for stage in basicstage motionstage earthstage; do
  size=()
  [ $stage = earthstage ] && size=(--size 400x300)
  run --stage $stage --stage-dir examples/$stage --scenario examples/$stage/scenario.xml \
    --script examples/$stage/scripts/forward.script --shots-dir "$out" "${size[@]}"
done
cat >"$out/overlay.script" <<'EOF'
wand-pixel 413 300
click button3
frame
command scene:Start simulation::0
help-panel on
frames 10
png overlay.png
EOF
run "${harbour[@]}" --overlay --script "$out/overlay.script" --shots-dir "$out"
run "${harbour[@]}" --contexts 3 --wall-angle 45 --fov 34.5 --size 400x300 --frames 3 \
  --output "$out/walls.png"
echo "pictures in $out"

[ $check -eq 1 ] || exit 0
status=0
for expected in "$root"/docs/images/*.png; do
  name=$(basename "$expected")
  # The overlay shows the frame rate just measured, which no two runs share.
  if [ "$name" = overlay.png ]; then
    echo "$name: not compared (it shows the measured frame rate)"
    continue
  fi
  # The number of differing pixels; compare exits with 1 when there are any.
  differing=$(compare -metric AE "$expected" "$out/$name" null: 2>&1) || true
  if [ "$differing" != "0" ]; then
    echo "$name: $differing pixels differ from docs/images" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "every picture equals its docs/images counterpart"
exit $status
