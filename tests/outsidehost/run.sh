#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, builds the outside host against the
# installed package with the Qt the build used and checks that it loads all three plug-ins;
# a host configured with the other Qt is refused.
set -euo pipefail
build=$1
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/stagehost"
test -f "$work/prefix/include/stageview/sceneinterface.h"
qt=$(sed -n 's/^STAGEVIEW_QT_MAJOR:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$qt" in
  5) other=6 ;;
  6) other=5 ;;
  *) echo "no Qt major version in $build/CMakeCache.txt" >&2; exit 1 ;;
esac
grep -q "^set(stageview_QT_MAJOR $qt)" "$work/prefix/lib"*/cmake/stageview/stageviewConfig.cmake
if refused=$(cmake -S "$src" -B "$work/other" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DOUTSIDEHOST_QT_MAJOR=$other 2>&1); then
  echo "a Qt $other host was configured against the Qt $qt package" >&2
  exit 1
fi
# CMake wraps its messages' lines.
refused=$(echo $refused)
case "$refused" in
  *"built against Qt $qt, but this project uses Qt $other"*) ;;
  *) echo "a Qt $other host was refused for another reason: $refused" >&2; exit 1 ;;
esac
cmake -S "$src" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DOUTSIDEHOST_QT_MAJOR=$qt >/dev/null
cmake --build "$work/build" >/dev/null
out=$("$work/build/outsidehost")
expected=$'basicstage\nmotionstage\nearthstage'
if [ "$out" != "$expected" ]; then
  echo "unexpected output: $out" >&2
  exit 1
fi
# The installed host finds the installed plug-ins by name from anywhere, also once the
# installation has moved, and runs an example given by its stage directory.
examples=$(cd "$src/../../examples" && pwd)
mv "$work/prefix" "$work/moved"
cd "$work"
for stage in basicstage motionstage; do
  log=$("$work/moved/bin/stagehost" --stage $stage --stage-dir "$examples/$stage" \
    --scenario "$examples/$stage/scenario.xml" --frames 1 --output "$work/$stage.png" 2>/dev/null)
  case "$log" in
    *"stage plug-in $work/moved/"*"/stageview/plugins/lib$stage.so"*) ;;
    *) echo "the moved host did not load its own $stage plug-in: $log" >&2; exit 1 ;;
  esac
  test -s "$work/$stage.png"
done
echo "outside host (Qt $qt) loaded: $(echo $out); a Qt $other host is refused"
